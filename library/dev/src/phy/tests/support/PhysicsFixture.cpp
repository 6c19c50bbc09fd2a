/*
 * Prepares and releases the physics singletons around each test and supplies small helpers for
 * parsing XML, placing objects and comparing vectors. The manager and the serializer are shared by
 * the process, so TearDown releases both and the next SetUp fetches them afresh.
 */
#include "library/dev/src/phy/tests/support/PhysicsFixture.h"

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace PHYTEST {

void PhysicsFixture::SetUp()
{
    manager = PHY::PhysicManager::GetInstance();
    manager->Init();
    serializer = PHY::ElementDefSerializer::GetInstance();
}

void PhysicsFixture::TearDown()
{
    // The world is released while the manager still exists.
    manager->ReleaseWorld();
    PHY::ElementDefSerializer::ReleaseInstance();
    PHY::PhysicManager::ReleaseInstance();
    serializer = nullptr;
    manager = nullptr;
}

void PhysicsFixture::AddDefinitionDirectories(const std::string& externalRoot, const std::string& modelsRoot)
{
    // Each added directory goes to the front, so the one without the external root is searched
    // first.
    if (!externalRoot.empty())
        serializer->AddSearchDirectory(SYS::JoinPath(SYS::JoinPath(externalRoot, modelsRoot), "bin"));
    serializer->AddSearchDirectory(SYS::JoinPath(modelsRoot, "bin"));
}

XmlText::XmlText(const std::string& text)
{
    // When this or the parsing fails, root stays null, which callers have to check.
    if (!XML::Initialize())
        return;
    document.reset(XML::LoadXmlBuffer(text.data(), text.size()));
    if (document)
        root = document->GetRoot();
}

XmlText::~XmlText()
{
    // The document has to go before the parser is shut down.
    document.reset();
    XML::Terminate();
}

SPM::Mtx4x3 At(const SPM::V3d& position, float scale)
{
    return SPM::Mtx4x3(SPM::Mtx3::Identity() * scale, position);
}

void ExpectNear(const SPM::V3d& expected, const SPM::V3d& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

} // namespace PHYTEST
