// The module's initializer as the starter makes it.
#include <memory>

#include <gtest/gtest.h>

#include "strida/src/client/StridaInitializer.h"
#include "library/dev/src/gaf/GameModules.h"
#include "library/dev/src/gaf/StandardComponents.h"

namespace {

// The unique_ptr takes over what Create returns and frees it through the GAF::GameInitializer
// base. The dynamic_cast shows that the factory made the Strida type itself, which the equal game
// name alone would not prove.
TEST(StridaInitializerTest, TheModuleIsStridaWithTheProgramsIcon)
{
    Strida::Initializer initializer;
    EXPECT_EQ(initializer.GetGameName(), "Strida");
    EXPECT_EQ(initializer.GetWindowIconComponent().GetIconResource(), 101);

    GAF::GameFactory<Strida::Initializer> factory;
    std::unique_ptr<GAF::GameInitializer> made(factory.Create());
    ASSERT_NE(dynamic_cast<Strida::Initializer*>(made.get()), nullptr);
    EXPECT_EQ(made->GetGameName(), "Strida");
}

} // namespace
