// Enumerations of the geodatabase object model, with the platform's values.
// Each is a 32-bit integer, as the object model exchanges them, so that any
// stored value, even a damaged one, can be held and then refused.
#pragma once

// Names the integer codes for field, dataset and feature types, units, workspaces, domains,
// relationships, searches and SQL privileges. The enums are unscoped, so their enumerators all
// land in the global namespace and only the prefixed names keep them apart. Since the numbers
// themselves are exchanged and stored, an existing name must keep its value. A switch over one of
// these types needs a path for numbers that no enumerator names.
enum esriFieldType : int {
    esriFieldTypeSmallInteger = 0,
    esriFieldTypeInteger = 1,
    esriFieldTypeSingle = 2,
    esriFieldTypeDouble = 3,
    esriFieldTypeString = 4,
    esriFieldTypeDate = 5,
    esriFieldTypeOID = 6,
    esriFieldTypeGeometry = 7,
    esriFieldTypeBlob = 8,
    esriFieldTypeRaster = 9,
    esriFieldTypeGUID = 10,
    esriFieldTypeGlobalID = 11,
    esriFieldTypeXML = 12,
    esriFieldTypeBigInteger = 13
};

// The numbering skips 25, so a plain range check from 1 to 30 would let through a value without a
// name. The esriDT prefix is shared with esriDomainType, where the same numbers mean something
// else: 1 is esriDTAny here and esriDTRange there.
enum esriDatasetType : int {
    esriDTAny = 1,
    esriDTContainer = 2,
    esriDTGeo = 3,
    esriDTFeatureDataset = 4,
    esriDTFeatureClass = 5,
    esriDTPlanarGraph = 6,
    esriDTGeometricNetwork = 7,
    esriDTTopology = 8,
    esriDTText = 9,
    esriDTTable = 10,
    esriDTRelationshipClass = 11,
    esriDTRasterDataset = 12,
    esriDTRasterBand = 13,
    esriDTTin = 14,
    esriDTCadDrawing = 15,
    esriDTRasterCatalog = 16,
    esriDTToolbox = 17,
    esriDTTool = 18,
    esriDTNetworkDataset = 19,
    esriDTTerrain = 20,
    esriDTRepresentationClass = 21,
    esriDTCadastralFabric = 22,
    esriDTSchematicDataset = 23,
    esriDTLocator = 24,
    esriDTMap = 26,
    esriDTLayer = 27,
    esriDTStyle = 28,
    esriDTMosaicDataset = 29,
    esriDTLasDataset = 30
};

// The codes jump from 1 to 7, so 2 to 6 lie inside the range but name nothing.
enum esriFeatureType : int {
    esriFTSimple = 1,
    esriFTSimpleJunction = 7,
    esriFTSimpleEdge = 8,
    esriFTComplexJunction = 9,
    esriFTComplexEdge = 10,
    esriFTAnnotation = 11,
    esriFTCoverageAnnotation = 12,
    esriFTDimension = 13,
    esriFTRasterCatalogItem = 14
};

// Units of distances, reference scales among them.
enum esriUnits : int {
    // A zeroed value reads as unknown units, whereas a zeroed esriFieldType reads as a small
    // integer field.
    esriUnknownUnits = 0,
    esriInches = 1,
    esriPoints = 2,
    esriFeet = 3,
    esriYards = 4,
    esriMiles = 5,
    esriNauticalMiles = 6,
    esriMillimeters = 7,
    esriCentimeters = 8,
    esriMeters = 9,
    esriKilometers = 10,
    esriDecimalDegrees = 11,
    esriDecimeters = 12
};

enum esriWorkspaceType : int {
    esriFileSystemWorkspace = 0,
    esriLocalDatabaseWorkspace = 1,
    esriRemoteDatabaseWorkspace = 2
};

enum esriDomainType : int { esriDTRange = 1, esriDTCodedValue = 2, esriDTString = 3 };

enum esriMergePolicyType : int { esriMPTSumValues = 1, esriMPTAreaWeighted = 2, esriMPTDefaultValue = 3 };

enum esriSplitPolicyType : int { esriSPTGeometryRatio = 1, esriSPTDuplicate = 2, esriSPTDefaultValue = 3 };

enum esriSpatialRelEnum : int {
    esriSpatialRelUndefined = 0,
    esriSpatialRelIntersects = 1,
    esriSpatialRelEnvelopeIntersects = 2,
    esriSpatialRelIndexIntersects = 3,
    esriSpatialRelTouches = 4,
    esriSpatialRelOverlaps = 5,
    esriSpatialRelCrosses = 6,
    esriSpatialRelWithin = 7,
    esriSpatialRelContains = 8,
    esriSpatialRelRelation = 9
};

enum esriSearchOrder : int { esriSearchOrderSpatial = 0, esriSearchOrderAttribute = 1 };

enum esriRelCardinality : int {
    esriRelCardinalityOneToOne = 1,
    esriRelCardinalityOneToMany = 2,
    esriRelCardinalityManyToMany = 3
};

enum esriRelNotification : int {
    esriRelNotificationNone = 1,
    esriRelNotificationForward = 2,
    esriRelNotificationBackward = 3,
    esriRelNotificationBoth = 4
};

enum esriRelRole : int { esriRelRoleAny = 1, esriRelRoleOrigin = 2, esriRelRoleDestination = 3 };

// Powers of two, so several privileges fit in one integer: select with update is 1 + 2 = 3. Test
// for a single privilege with a bitwise and, not with equality.
enum esriSQLPrivilege : int {
    esriSelectPrivilege = 1,
    esriUpdatePrivilege = 2,
    esriInsertPrivilege = 4,
    esriDeletePrivilege = 8
};
