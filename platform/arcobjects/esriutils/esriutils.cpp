/*
 * Answers which ArcGIS product and release count as installed, and maps releases between ArcGIS
 * Server and ArcGIS Pro. The product queries go through installed(), which copies the process-wide
 * setting under a mutex or, when none is set, reads the environment anew. Name and release are set
 * together, but two queries in a row take the lock separately and can see different settings. The
 * release mapping uses only a fixed table and no shared state.
 */
#include "arcobjects/esriutils/esriutils.h"

#include "wyn/exceptions.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace {

struct InstalledProduct {
    wyn::ex::UString name;
    ArcGISVersion release;
};

std::mutex& settingMutex()
{
    // A function-local static is built on first use, so the mutex is ready even for calls made
    // while other globals are being initialised.
    static std::mutex mutex;
    return mutex;
}

// Hands out the shared object itself, so callers must hold settingMutex() for as long as they use
// the reference.
std::optional<InstalledProduct>& setting()
{
    static std::optional<InstalledProduct> product;
    return product;
}

InstalledProduct fromEnvironment()
{
    // Each variable replaces its own half of the default: with only the product name set, the
    // release stays 2.9.0. An unreadable release throws even when the caller wants only the name.
    InstalledProduct product{kArcGISProProduct, ArcGISVersion(2, 9, 0)};
    if (const char* name = std::getenv("GEODB_ARCGIS_PRODUCT"))
        product.name = wyn::ex::UString::lossyFrom(name, wyn::ex::Encoding::Default);
    if (const char* release = std::getenv("GEODB_ARCGIS_VERSION")) {
        std::optional<ArcGISVersion> parsed = ArcGISVersion::parse(release);
        if (!parsed)
            throw wyn::ex::Exception(std::string("The installed ArcGIS release '") + release +
                                     "' (GEODB_ARCGIS_VERSION) is not a release number");
        product.release = *parsed;
    }
    return product;
}

InstalledProduct installed()
{
    {
        // The copy is made before the lock is released, so a later change of the setting does not
        // touch the caller's product. The environment is read outside the lock.
        std::lock_guard lock(settingMutex());
        if (setting())
            return *setting();
    }
    return fromEnvironment();
}

// ArcGIS Server releases and the ArcGIS Pro releases made with them, oldest first.
struct Equivalence {
    ArcGISVersion server;
    ArcGISVersion pro;
};

const std::array<Equivalence, 11>& equivalences()
{
    // Rows must ascend in both columns, because equivalent() keeps the last match. The array size
    // must equal the number of rows: a larger one would add 0.0.0 rows at the end, which match
    // every release and turn every answer into 0.0.0.
    static const std::array<Equivalence, 11> table{{
        {ArcGISVersion(10, 7, 0), ArcGISVersion(2, 3, 0)},
        {ArcGISVersion(10, 7, 1), ArcGISVersion(2, 4, 0)},
        {ArcGISVersion(10, 8, 0), ArcGISVersion(2, 5, 0)},
        {ArcGISVersion(10, 8, 1), ArcGISVersion(2, 6, 0)},
        {ArcGISVersion(10, 9, 0), ArcGISVersion(2, 7, 0)},
        {ArcGISVersion(10, 9, 1), ArcGISVersion(2, 8, 0)},
        {ArcGISVersion(11, 0, 0), ArcGISVersion(3, 0, 0)},
        {ArcGISVersion(11, 1, 0), ArcGISVersion(3, 1, 0)},
        {ArcGISVersion(11, 2, 0), ArcGISVersion(3, 2, 0)},
        {ArcGISVersion(11, 3, 0), ArcGISVersion(3, 3, 0)},
        {ArcGISVersion(11, 4, 0), ArcGISVersion(3, 4, 0)},
    }};
    return table;
}

// The newest row whose `from` release is not above the given one.
template <class From, class To>
ArcGISVersion equivalent(const ArcGISVersion& release, From from, To to)
{
    ArcGISVersion result;
    // The scan runs through the whole table and later matches overwrite earlier ones. Server
    // 10.8.2 matches the rows up to 10.8.1 and gives Pro 2.6.0; Pro 2.9.0 matches up to 2.8.0 and
    // gives Server 10.9.1.
    for (const Equivalence& row : equivalences())
        if (from(row) <= release)
            result = to(row);
    return ArcGISVersion(result.major, result.minor, result.patch);
}

}  // namespace

void esriSetInstalledProduct(const wyn::ex::UString& productName, const ArcGISVersion& release)
{
    std::lock_guard lock(settingMutex());
    // Built from the three numbers alone, so a display text already kept in the caller's object is
    // not carried over.
    setting() = InstalledProduct{productName, ArcGISVersion(release.major, release.minor, release.patch)};
}

void esriClearInstalledProduct()
{
    std::lock_guard lock(settingMutex());
    // The next query reads the environment again, so variables changed in the meantime take
    // effect.
    setting().reset();
}

ArcGISVersion esriGetLicencedArcObjectsVersion()
{
    return installed().release;
}

wyn::ex::UString esriGetLicencedArcGISProductName()
{
    return installed().name;
}

bool esriIsLicencedProductArcGISPro(const wyn::ex::UString& productName)
{
    return productName == wyn::ex::UString(kArcGISProProduct);
}

bool esriIsLicencedProductArcGISPro()
{
    return esriIsLicencedProductArcGISPro(installed().name);
}

bool esriIsLicencedProductProCompatibleArcGISServer(const wyn::ex::UString& productName)
{
    return productName == wyn::ex::UString(kArcGISServerProduct);
}

bool esriIsLicencedProductProCompatibleArcGISServer()
{
    return esriIsLicencedProductProCompatibleArcGISServer(installed().name);
}

ArcGISVersion esriGetEquivalentArcGISProVersionFromArcGISServerVersion(const ArcGISVersion& server)
{
    return equivalent(
        server, [](const Equivalence& e) { return e.server; }, [](const Equivalence& e) { return e.pro; });
}

ArcGISVersion esriGetEquivalentArcGISServerVersionFromArcGISProVersion(const ArcGISVersion& pro)
{
    return equivalent(
        pro, [](const Equivalence& e) { return e.pro; }, [](const Equivalence& e) { return e.server; });
}
