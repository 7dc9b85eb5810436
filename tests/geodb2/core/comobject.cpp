// Objects of the platform's classes are made, run and asked for the
// interface; a failure at any step answers null.
#include "core/comobject.h"

#include "testsupport.h"

#include "arcobjects/esrisystem.h"
#include "arcobjects/geometry.h"
#include "com/fault.h"
#include "com/object.h"

#include <gtest/gtest.h>

#include <string>

TEST(RunningObject, IsMadeRunAndAskedForTheInterface)
{
    const com::Ptr<IPropertySet> properties = createRunningObject<IPropertySet>(CLSID_PropertySet);
    ASSERT_TRUE(properties);
    EXPECT_TRUE(com::journal().contains("OleRun"));
    EXPECT_FALSE(createRunningObject<IPoint>(CLSID_PropertySet)) << "a class without the interface";
}

// The object made is let go of whichever step fails (the test main checks
// that none is left alive).
TEST(RunningObject, AFailedCreationRunOrQueryAnswersNull)
{
    for (const std::string& step :
         {std::string("CoCreateInstance"), std::string("OleRun"), com::queryFaultName(IPropertySet::iid)}) {
        com::faults().arm(step, E_FAIL, u"refused", 1);
        EXPECT_FALSE(createRunningObject<IPropertySet>(CLSID_PropertySet)) << step;
        EXPECT_EQ(com::faults().fired(step), 1) << step;
    }
    EXPECT_TRUE(createRunningObject<IPropertySet>(CLSID_PropertySet)) << "the next one is made";
}
