// Objects of the platform's classes are made, run and asked for the
// interface; a failure at any step answers null.
#include "core/comobject.h"

#include "testsupport.h"

#include "arcobjects/esrisystem.h"
#include "arcobjects/geometry.h"
#include "com/fault.h"

#include <gtest/gtest.h>

TEST(RunningObject, IsMadeRunAndAskedForTheInterface)
{
    const com::Ptr<IPropertySet> properties = createRunningObject<IPropertySet>(CLSID_PropertySet);
    ASSERT_TRUE(properties);
    EXPECT_TRUE(com::journal().contains("OleRun"));
    EXPECT_FALSE(createRunningObject<IPoint>(CLSID_PropertySet)) << "a class without the interface";
}

TEST(RunningObject, AFailedCreationOrRunAnswersNull)
{
    for (const char* step : {"CoCreateInstance", "OleRun"}) {
        com::faults().arm(step, E_FAIL, u"refused", 1);
        EXPECT_FALSE(createRunningObject<IPropertySet>(CLSID_PropertySet)) << step;
        EXPECT_EQ(com::faults().fired(step), 1) << step;
    }
    EXPECT_TRUE(createRunningObject<IPropertySet>(CLSID_PropertySet)) << "the next one is made";
}
