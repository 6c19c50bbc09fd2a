/*
 * Checks that physics definitions saved as .phy archives read back unchanged, and how the
 * serializer picks a file from its search directories. A test saves definitions with Write,
 * registers the folders through Dir and AddSearchDirectory, and reads them by name with Load. The
 * directory added last is tried first, and a file that is damaged or refused is logged and left to
 * the next directory. BuildCar and ExpectCar describe the same car, and ExpectCar also checks the
 * committed Car file, so a change to one of the three needs the others changed too.
 */
#include "library/dev/src/sys/ArchiveSerialization.h"

#include "library/dev/src/phy/ElementDefSerializer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/phy/DefinitionSerialization.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/tests/support/PhysicsFixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using SPM::V3d;

// Picks the writer's flags in Write. Bare and Uncompressed are saved with the same flags and
// differ in the prefix that Write adds afterwards.
enum class Form
{
    Xml,
    Compressed,
    Bare,         // a binary archive without magic
    Uncompressed, // "BINU" and a binary archive
};

// Gives each test a temporary folder of its own and makes the disk the default file system while
// the test runs. The serializer and the manager come from the base class.
class SerializerTest : public PHYTEST::PhysicsFixture
{
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        // The default file system is shared by the whole process, so the earlier one is kept here
        // and put back in TearDown for the tests that follow.
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }
    void TearDown() override
    {
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault);
        PhysicsFixture::TearDown();
    }

    // Writes name.phy into the directory dir of the temporary folder.
    std::string Write(const std::string& dir, const std::string& name, const PHY::ElementDef& definition,
                      Form form = Form::Xml)
    {
        // A second call with the same folder and name replaces the file; the test of refused
        // definitions relies on this for its rows.
        const std::string path = temp.MakeDir(dir) + "/" + name + ".phy";
        {
            // The inner scope destroys the writer before the file is read back and rewritten
            // below.
            SYS::ArchiveWriter writer(path);
            writer.SetXml(form == Form::Xml);
            writer.SetCompressed(form == Form::Compressed);
            const PHY::ElementDef* const root = &definition;
            EXPECT_TRUE(writer.Save(root, "ElementDef"));
        }
        // Both writer flags are off here, so the file holds a plain binary archive. It is
        // rewritten as the four letters followed by those same bytes.
        if (form == Form::Uncompressed)
            temp.WriteFile(dir + "/" + name + ".phy", "BINU" + temp.ReadFile(dir + "/" + name + ".phy"));
        return path;
    }
    // Goes through the same MakeDir call as Write, so one name means one folder whether it is
    // registered before or after the file is written.
    std::string Dir(const std::string& dir) { return temp.MakeDir(dir); }
    // The caller owns the loaded definition. When no directory has a usable file the result is an
    // empty definition, not null.
    std::unique_ptr<PHY::ElementDef> Load(const std::string& name)
    {
        return std::unique_ptr<PHY::ElementDef>(serializer->Load(name));
    }

    TST::TempDir temp;
    SYS_FileSystem* previousDefault = nullptr;
};

// One of each class: a car of two actors with every geom kind, a joint and
// shared materials.
void BuildCar(PHY::ElementDef& car)
{
    {
        PHY::MaterialDef* rubber = car.GetMaterial("rubber");
        rubber->IsBounce = true;
        rubber->BounceRatio = 0.5f;
        rubber->minimumBounceRatio = 2.0f;
        rubber->IsAnistropicFriction = true;
        // The four friction values differ from one another, so two fields swapped on the way
        // through the archive would show up in ExpectCar.
        rubber->StaticFrictionFront = 1.5f;
        rubber->DynamicFrictionFront = 1.25f;
        rubber->StaticFrictionSide = 0.75f;
        rubber->DynamicFrictionSide = 0.5f;
        rubber->FrontDirFriction = V3d(0, 0, 1);
        rubber->CFM = 0.25f; // not stored
        // No geom uses this material. It shows that one held by the map alone is stored as well,
        // with a reference count of 1 after loading.
        car.GetMaterial("steel");

        PHY::ActiveActorDef* body = car.CreateActor<PHY::ActiveActorDef>("body");
        body->Mass = 900.0f;
        body->CenterOfGravity = V3d(0, -0.5f, 0);
        // Three times the identity makes the up row (0, 3, 0), the row ExpectCar looks at.
        body->InertiaMatrix = SPM::Mtx3::Identity() * 3.0f;
        body->LocalMatrix = SPM::Mtx4x3(SPM::Mtx3::RotY(90.0f), V3d(0, 1, 0));
        PHY::Geoms::BoxDef* chassis = body->CreateGeom<PHY::Geoms::BoxDef>("chassis");
        chassis->Size = V3d(2, 1, 4);
        chassis->SetMaterial(rubber);
        chassis->localMatrix.pos = V3d(0, 0.5f, 0);
        body->CreateGeom<PHY::Geoms::SphereDef>("wheel")->Radius = 0.4f;
        PHY::Geoms::CapsuleDef* bar = body->CreateGeom<PHY::Geoms::CapsuleDef>("bar");
        bar->Rayon_ = 0.1f;
        bar->Length_ = 1.5f;
        // The name is "Transform" followed by the ray's name, the same pattern the XML reader
        // produces for a ray.
        PHY::Geoms::TransformDef* mount = body->CreateGeom<PHY::Geoms::TransformDef>("Transformprobe");
        // The ray belongs to the transform and not to the actor's map, so it is created and named
        // by hand, and the body ends up with four geoms, not five.
        auto* probe = new PHY::Geoms::RayDef;
        probe->name = "probe";
        probe->Origin = V3d(0, 1, 0);
        probe->Direction = V3d(0, -1, 0);
        probe->Length = 3.0f;
        mount->SetGeomDefTransformed(probe);
        // A material held by this geom alone.
        auto* own = new PHY::MaterialDef;
        own->DynamicFrictionSide = 7.0f;
        // This material has no entry in the definition's map, so the archive can reach it only
        // through the probe.
        probe->SetMaterial(own);

        PHY::PassiveActorDef* ground = car.CreateActor<PHY::PassiveActorDef>("ground");
        PHY::Geoms::PlaneDef* plane = ground->CreateGeom<PHY::Geoms::PlaneDef>("floor");
        plane->Normal = V3d(0, 1, 0);
        plane->Distance = -2.0f;
        plane->SetMaterial(rubber);
        auto* mesh = new PHY::Geoms::TriMeshDef;
        // Three coordinates make one vertex: (0, 0, 0), (1, 0, 0) and (0, 0, 1). Taken in the
        // order 0, 2, 1 the edges are (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1, 0),
        // the single normal given below.
        mesh->VerticesVector = {0, 0, 0, 1, 0, 0, 0, 0, 1};
        mesh->IndicesVector = {0, 2, 1};
        mesh->NormalsVector = {0, 1, 0};
        mesh->MaterialsVector = {rubber};
        // The list above takes the bare pointer, so the mesh's reference is counted by hand. With
        // the map, the chassis and the floor this makes the four that ExpectCar expects.
        rubber->AddReference();
        ground->AddGeom("ramp", mesh);

        auto* joint = new PHY::Joints::JointDef;
        // The joint's ends and the root actor point at actors that ActorDefMap holds. A definition
        // that points at an actor outside the map is refused on loading.
        joint->ActorDef1 = body;
        joint->ActorDef2 = ground;
        joint->TransDOFTypeY = 1;
        joint->RotDOFTypeY = 1;
        joint->AnchorPosition = V3d(1, 2, 3);
        joint->AnchorDirection = V3d(0, 1, 0);
        joint->AnchorDirection2 = V3d(1, 0, 0);
        joint->Restitution = 0.1f;
        joint->CFM = 0.2f;
        joint->ERP = 0.3f;
        car.JointDefMap["suspension"] = joint;
        car.RootActor = body;
    }
}

// Lookups whose result is dereferenced further down use ASSERT, which leaves this function but not
// the test that called it. A caller that goes on after ExpectCar therefore still runs its
// remaining checks.
void ExpectCar(const PHY::ElementDef& loaded)
{
    ASSERT_EQ(loaded.MaterialDefMap.size(), 2u);
    const PHY::MaterialDef* rubber = loaded.MaterialDefMap.at("rubber");
    // BuildCar sets no name on the material, and the loaded one is not expected to take over its
    // key in the map.
    EXPECT_EQ(rubber->name, "Default");
    EXPECT_TRUE(rubber->IsBounce);
    EXPECT_EQ(rubber->BounceRatio, 0.5f);
    EXPECT_EQ(rubber->minimumBounceRatio, 2.0f);
    EXPECT_TRUE(rubber->IsAnistropicFriction);
    EXPECT_EQ(rubber->StaticFrictionFront, 1.5f);
    EXPECT_EQ(rubber->DynamicFrictionFront, 1.25f);
    EXPECT_EQ(rubber->StaticFrictionSide, 0.75f);
    EXPECT_EQ(rubber->DynamicFrictionSide, 0.5f);
    EXPECT_EQ(rubber->FrontDirFriction, V3d(0, 0, 1));
    // BuildCar set 0.25, but the field is not in the archive, so a loaded material has 1 here.
    EXPECT_EQ(rubber->CFM, 1.0f);
    // The map, the chassis, the floor and the mesh's list.
    EXPECT_EQ(rubber->GetReferenceCount(), 4);
    EXPECT_EQ(loaded.MaterialDefMap.at("steel")->GetReferenceCount(), 1);

    ASSERT_EQ(loaded.ActorDefMap.size(), 2u);
    // The map holds base class pointers, so the cast proves that the archive brought back the
    // derived class.
    const auto* body = dynamic_cast<const PHY::ActiveActorDef*>(loaded.ActorDefMap.at("body"));
    ASSERT_NE(body, nullptr);
    // Addresses are compared, not contents: the root must be the very actor in the map and not a
    // second copy of it. The checks on shared materials and on the joint's ends work the same way.
    EXPECT_EQ(loaded.RootActor, body);
    EXPECT_EQ(body->Name, "body");
    EXPECT_EQ(body->Mass, 900.0f);
    EXPECT_EQ(body->CenterOfGravity, V3d(0, -0.5f, 0));
    EXPECT_EQ(body->InertiaMatrix.up, V3d(0, 3, 0));
    EXPECT_EQ(body->LocalMatrix.pos, V3d(0, 1, 0));
    EXPECT_EQ(body->LocalMatrix.at, SPM::Mtx3::RotY(90.0f).at);
    ASSERT_EQ(body->GeomDefMap.size(), 4u);
    const auto* chassis = dynamic_cast<const PHY::Geoms::BoxDef*>(body->FindGeom("chassis"));
    ASSERT_NE(chassis, nullptr);
    EXPECT_EQ(chassis->Size, V3d(2, 1, 4));
    EXPECT_EQ(chassis->name, "chassis");
    EXPECT_EQ(chassis->localMatrix.pos, V3d(0, 0.5f, 0));
    EXPECT_EQ(chassis->GetMaterial(), rubber);
    const auto* wheel = dynamic_cast<const PHY::Geoms::SphereDef*>(body->FindGeom("wheel"));
    ASSERT_NE(wheel, nullptr);
    // 0.4 has no exact binary form, so this exact comparison also needs the XML form to write
    // enough digits to restore the same value.
    EXPECT_EQ(wheel->Radius, 0.4f);
    // BuildCar gives the wheel no material, yet it is expected to have one, held by nobody else.
    EXPECT_EQ(wheel->GetMaterial()->GetReferenceCount(), 1);
    const auto* bar = dynamic_cast<const PHY::Geoms::CapsuleDef*>(body->FindGeom("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Rayon_, 0.1f);
    EXPECT_EQ(bar->Length_, 1.5f);
    const auto* mount = dynamic_cast<const PHY::Geoms::TransformDef*>(body->FindGeom("Transformprobe"));
    ASSERT_NE(mount, nullptr);
    const auto* probe = dynamic_cast<const PHY::Geoms::RayDef*>(mount->GetChild());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->name, "probe");
    EXPECT_EQ(probe->Origin, V3d(0, 1, 0));
    EXPECT_EQ(probe->Direction, V3d(0, -1, 0));
    EXPECT_EQ(probe->Length, 3.0f);
    EXPECT_EQ(probe->GetMaterial()->DynamicFrictionSide, 7.0f);
    EXPECT_EQ(probe->GetMaterial()->GetReferenceCount(), 1);

    const auto* ground = dynamic_cast<const PHY::PassiveActorDef*>(loaded.ActorDefMap.at("ground"));
    ASSERT_NE(ground, nullptr);
    const auto* floor = dynamic_cast<const PHY::Geoms::PlaneDef*>(ground->FindGeom("floor"));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->Normal, V3d(0, 1, 0));
    EXPECT_EQ(floor->Distance, -2.0f);
    EXPECT_EQ(floor->GetMaterial(), rubber);
    const auto* ramp = dynamic_cast<const PHY::Geoms::TriMeshDef*>(ground->FindGeom("ramp"));
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->VerticesVector, (SYS::PointerFreeVector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(ramp->IndicesVector, (SYS::PointerFreeVector<int32_t>{0, 2, 1}));
    EXPECT_EQ(ramp->NormalsVector, (SYS::PointerFreeVector<double>{0, 1, 0}));
    ASSERT_EQ(ramp->MaterialsVector.size(), 1u);
    EXPECT_EQ(ramp->MaterialsVector[0], rubber);

    ASSERT_EQ(loaded.JointDefMap.size(), 1u);
    const PHY::Joints::JointDef* joint = loaded.JointDefMap.at("suspension");
    EXPECT_EQ(joint->ActorDef1, body);
    EXPECT_EQ(joint->ActorDef2, ground);
    // BuildCar leaves the X type alone, so a value that slipped from Y into its neighbour would be
    // caught here.
    EXPECT_EQ(joint->TransDOFTypeX, 0);
    EXPECT_EQ(joint->TransDOFTypeY, 1);
    EXPECT_EQ(joint->RotDOFTypeY, 1);
    EXPECT_EQ(joint->AnchorPosition, V3d(1, 2, 3));
    EXPECT_EQ(joint->AnchorDirection, V3d(0, 1, 0));
    EXPECT_EQ(joint->AnchorDirection2, V3d(1, 0, 0));
    EXPECT_EQ(joint->Restitution, 0.1f);
    EXPECT_EQ(joint->CFM, 0.2f);
    EXPECT_EQ(joint->ERP, 0.3f);
}

// Counts the failed loads in the capture. Searching backwards from position 0 can match at the
// very start only, so the message must begin with the prefix and not merely contain it.
int LoadErrors(const TST::LogCapture& capture)
{
    int count = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level == "ERROR" && entry.logger == "Quarrow.SYS" && entry.message.rfind("Loading archive: ", 0) == 0)
            ++count;
    return count;
}

} // namespace

TEST_F(SerializerTest, DirectoriesGoToTheFrontOnce)
{
    serializer->AddSearchDirectory("a");
    serializer->AddSearchDirectory("b");
    // The list goes from "a" to "b, a" and then to "a, b": a directory added again moves to the
    // front and is not listed twice.
    serializer->AddSearchDirectory("a");
    EXPECT_EQ(serializer->GetSearchDirectories(), (std::list<std::string>{"a", "b"}));
    // The external directory is added first and the plain one after it, so the plain one ends up
    // in front.
    AddDefinitionDirectories("/ext", "Models");
    EXPECT_EQ(serializer->GetSearchDirectories(), (std::list<std::string>{"Models/bin", "/ext/Models/bin", "a", "b"}));
}

TEST_F(SerializerTest, EveryFormReadsBack)
{
    PHY::ElementDef car;
    BuildCar(car);
    const struct
    {
        const char* name;
        Form form;
    } rows[] = {{"xml", Form::Xml}, {"compressed", Form::Compressed}, {"bare", Form::Bare}, {"binu", Form::Uncompressed}};
    serializer->AddSearchDirectory(Dir("models"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The file is named after its form, so a row cannot pass by reading what an earlier row
        // wrote.
        Write("models", row.name, car, row.form);
        // The capture has to exist before Load runs, or the messages of that load would be missed.
        TST::LogCapture capture;
        const std::unique_ptr<PHY::ElementDef> loaded = Load(row.name);
        EXPECT_EQ(LoadErrors(capture), 0) << capture.Dump();
        ExpectCar(*loaded);
        // After a successful load the last path is that of the file that was read.
        EXPECT_EQ(serializer->GetLastPath(), Dir("models") + "/" + row.name + ".phy");
    }
}

TEST_F(SerializerTest, XmlFormKeepsTheArchiveOrderNamesAndVersions)
{
    PHY::ElementDef car;
    BuildCar(car);
    Write("models", "car", car);
    const std::string text = temp.ReadFile("models/car.phy");
    std::size_t last = 0;
    for (const char* field : {"<MaterialDefMap", "<ActorDefMap", "<JointDefMap", "<RootActor"}) {
        const std::size_t at = text.find(field);
        // This check must come before the comparison: npos is the largest size_t, so a missing
        // field would pass as greater than the last position.
        ASSERT_NE(at, std::string::npos) << field;
        EXPECT_GT(at, last) << field;
        last = at;
    }
    // These spellings belong to the file format, "Rayon_" and "IsAnistropicFriction" included, so
    // renaming a member must not change what is written. "LocalMatrix" and "localMatrix" are two
    // different fields, the actor's and the geom's. Fragments without a closing bracket leave room
    // for attributes.
    for (const char* fragment :
         {"class_name=\"PHY::ActiveActorDef\"", "class_name=\"PHY::PassiveActorDef\"",
          "class_name=\"PHY::Geoms::BoxDef\"", "class_name=\"PHY::Geoms::TransformDef\"",
          "class_name=\"PHY::Geoms::RayDef\"", "class_name=\"PHY::Geoms::TriMeshDef\"", "<PhysicEltDefClass",
          "<GeomDefClass", "<GeomDefTransformed", "<Rayon_>", "<Length_>", "<IsAnistropicFriction>",
          "<minimumBounceRatio>", "<TransDOFTypeY>1</TransDOFTypeY>", "<AnchorDirection2", "<localMatrix",
          "<LocalMatrix", "<rot", "<pos", "<right", "<up", "<at"})
        EXPECT_NE(text.find(fragment), std::string::npos) << fragment;
    // The geom base carries class version 2.
    const std::size_t base = text.find("<GeomDefClass");
    // Cuts out the start tag alone, so that a version attribute of a later element cannot satisfy
    // the check.
    const std::size_t end = text.find('>', base);
    EXPECT_NE(text.substr(base, end - base).find("version=\"2\""), std::string::npos) << text.substr(base, end - base);
    // The material's 0.25 would begin with 2.5 in scientific notation. The joint's CFM is stored,
    // but its 0.2 does not match this text.
    EXPECT_EQ(text.find("<CFM>2.5"), std::string::npos);
}

TEST_F(SerializerTest, CommittedFixtureLoads)
{
    serializer->AddSearchDirectory(LUMEN_TEST_DATA_DIR);
    // This file was not written by the current run, so the test notices a format change that the
    // round trips above would miss because they read what they have just written. The temporary
    // definition lives until ExpectCar returns.
    ExpectCar(*Load("Car"));
}

TEST_F(SerializerTest, FileInTwoDirectoriesComesFromTheLastAdded)
{
    PHY::ElementDef first;
    // The actor's name tells which of the two files was loaded. The files also differ in form, so
    // the form has to be recognised file by file.
    first.CreateActor<PHY::PassiveActorDef>("first");
    PHY::ElementDef second;
    second.CreateActor<PHY::PassiveActorDef>("second");
    Write("one", "thing", first);
    Write("two", "thing", second, Form::Compressed);
    serializer->AddSearchDirectory(Dir("one"));
    serializer->AddSearchDirectory(Dir("two"));
    EXPECT_NE(Load("thing")->FindActor("second"), nullptr);
    // Adding the first directory again moves it back to the front, and the next load of the same
    // name must follow the new order.
    serializer->AddSearchDirectory(Dir("one"));
    EXPECT_NE(Load("thing")->FindActor("first"), nullptr);
}

TEST_F(SerializerTest, CorruptFileLeavesItToTheNextDirectory)
{
    PHY::ElementDef good;
    good.CreateActor<PHY::PassiveActorDef>("good");
    Write("good", "thing", good);
    temp.WriteFile("bad/thing.phy", "not an archive at all");
    temp.WriteFile("worse/thing.phy", "BINZ\x78\x9c garbage");
    // The good file has to be longer than 400 characters for this to cut anything off, and it must
    // already be written at this point.
    temp.WriteFile("cut/thing.phy", temp.ReadFile("good/thing.phy").substr(0, 400));
    serializer->AddSearchDirectory(Dir("good"));
    // The damaged folders are added after the good one and are therefore tried first: "cut",
    // "worse", "bad" and at last "good".
    serializer->AddSearchDirectory(Dir("bad"));
    serializer->AddSearchDirectory(Dir("worse"));
    serializer->AddSearchDirectory(Dir("cut"));
    TST::LogCapture capture;
    const std::unique_ptr<PHY::ElementDef> loaded = Load("thing");
    EXPECT_NE(loaded->FindActor("good"), nullptr);
    // One error for each damaged file, and none for the good one.
    EXPECT_EQ(LoadErrors(capture), 3) << capture.Dump();
}

TEST_F(SerializerTest, MissingEverywhereGivesAnEmptyDefinitionQuietly)
{
    serializer->AddSearchDirectory(Dir("empty"));
    TST::LogCapture capture;
    const std::unique_ptr<PHY::ElementDef> loaded = Load("nothing");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->ActorDefMap.empty());
    EXPECT_TRUE(loaded->MaterialDefMap.empty());
    // A file that is missing, unlike a damaged one, is a normal case and logs nothing.
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();
    // The last path is the last one tried, even though no file was there.
    EXPECT_EQ(serializer->GetLastPath(), Dir("empty") + "/nothing.phy");
}

TEST_F(SerializerTest, DefinitionsThatCannotBeOwnedAreRefused)
{
    const struct
    {
        const char* name;
        // Spoils an empty definition in one way. The lambdas capture nothing, so they convert to
        // plain function pointers.
        void (*build)(PHY::ElementDef&);
        // Runs after saving and puts right what the definition's destructor could not handle: an
        // actor outside the map would leak, and an object stored twice would be deleted twice.
        // Null when there is nothing to put right.
        void (*undo)(PHY::ElementDef&);
        const char* reason;
    } rows[] = {
        {"stray root",
         [](PHY::ElementDef& d) { d.RootActor = new PHY::PassiveActorDef; },
         [](PHY::ElementDef& d) { delete d.RootActor; },
         "the root actor is not one of the actors"},
        {"stray joint actor",
         [](PHY::ElementDef& d) {
             // One end is a listed actor and the other is not, so a check of the first end alone
             // would let this joint through.
             auto* joint = new PHY::Joints::JointDef;
             joint->ActorDef1 = d.CreateActor<PHY::PassiveActorDef>("a");
             joint->ActorDef2 = new PHY::ActiveActorDef;
             d.JointDefMap["j"] = joint;
         },
         [](PHY::ElementDef& d) { delete d.JointDefMap["j"]->ActorDef2; },
         "joint 'j' joins an actor that is not one of the actors"},
        {"actor twice",
         [](PHY::ElementDef& d) { d.ActorDefMap["b"] = d.CreateActor<PHY::PassiveActorDef>("a"); },
         [](PHY::ElementDef& d) { d.ActorDefMap.erase("b"); },
         "actor 'b' is stored twice"},
        {"geom twice",
         [](PHY::ElementDef& d) {
             // The same geom is stored in the maps of both actors. The undo step empties the
             // second map, which leaves "a" as the owner.
             PHY::Geoms::GeomDef* geom = d.CreateActor<PHY::PassiveActorDef>("a")->CreateGeom<PHY::Geoms::BoxDef>("g");
             d.CreateActor<PHY::PassiveActorDef>("b")->GeomDefMap["g"] = geom;
         },
         [](PHY::ElementDef& d) { d.FindActor("b")->GeomDefMap.clear(); },
         "geom 'g' of 'b' has two owners"},
        {"transform around itself",
         [](PHY::ElementDef& d) {
             PHY::Geoms::TransformDef* t = d.CreateActor<PHY::PassiveActorDef>("a")->CreateGeom<PHY::Geoms::TransformDef>("t");
             // The pointer is set directly and makes the transform its own child. The undo step
             // has to break this loop before the definition is destroyed.
             t->GeomDefTransformed = t;
         },
         [](PHY::ElementDef& d) { static_cast<PHY::Geoms::TransformDef*>(d.FindActor("a")->FindGeom("t"))->GeomDefTransformed = nullptr; },
         "geom 't' of 'a' has two owners"},
        {"mesh index beyond its vertices",
         [](PHY::ElementDef& d) {
             auto* mesh = new PHY::Geoms::TriMeshDef;
             mesh->VerticesVector = {0, 0, 0, 1, 0, 0, 0, 1, 0};
             // Nine coordinates make three vertices with indices 0 to 2, so index 3 is one past
             // the end.
             mesh->IndicesVector = {0, 1, 3};
             d.CreateActor<PHY::PassiveActorDef>("a")->AddGeom("m", mesh);
         },
         nullptr, "triangle mesh 'm' has indices or counts that do not fit its vertices"},
    };
    PHY::ElementDef fallback;
    fallback.CreateActor<PHY::PassiveActorDef>("fallback");
    Write("fallback", "thing", fallback);
    serializer->AddSearchDirectory(Dir("fallback"));
    // The folder of bad files is added last and tried first. A refused definition then shows by
    // the fallback's actor turning up in its place.
    serializer->AddSearchDirectory(Dir("bad"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            PHY::ElementDef bad;
            row.build(bad);
            // Saving does not check the definition, and Write expects it to succeed. The refusal
            // comes when the file is loaded.
            Write("bad", "thing", bad, Form::Compressed);
            // Must stay between saving and the end of the scope: earlier the file would hold a
            // sound definition, later the destructor would already have run.
            if (row.undo)
                row.undo(bad);
        }
        TST::LogCapture capture;
        const std::unique_ptr<PHY::ElementDef> loaded = Load("thing");
        EXPECT_NE(loaded->FindActor("fallback"), nullptr);
        EXPECT_TRUE(capture.Contains(std::string("Loading archive: Bad physics definition: ") + row.reason, "ERROR",
                                     "Quarrow.SYS"))
            << capture.Dump();
    }
}

TEST_F(SerializerTest, DeeplyNestedTransformsAreRefused)
{
    PHY::ElementDef deep;
    PHY::Geoms::TransformDef* t = deep.CreateActor<PHY::PassiveActorDef>("a")->CreateGeom<PHY::Geoms::TransformDef>("t");
    // Puts 40 more transforms inside the first, 41 in all. Each is handed to the one around it, so
    // the outermost takes the whole chain with it.
    for (int i = 0; i < 40; ++i) {
        auto* inner = new PHY::Geoms::TransformDef;
        t->SetGeomDefTransformed(inner);
        t = inner;
    }
    Write("deep", "thing", deep);
    serializer->AddSearchDirectory(Dir("deep"));
    TST::LogCapture capture;
    // No other directory is registered, so the refused file leaves an empty definition.
    EXPECT_TRUE(Load("thing")->ActorDefMap.empty());
    EXPECT_TRUE(capture.Contains("Loading archive: Bad physics definition: transforms nested too deep", "ERROR"));
}

TEST_F(SerializerTest, LoadedDefinitionBuildsItsElement)
{
    PHY::ElementDef car;
    BuildCar(car);
    Write("models", "car", car);
    serializer->AddSearchDirectory(Dir("models"));
    std::unique_ptr<PHY::ElementDef> loaded = Load("car");
    TST::LogCapture capture;
    // The element is declared after the definition it was built from and is thus destroyed before
    // it, and both are gone before TearDown releases the world.
    std::unique_ptr<PHY::Element> element(loaded->CreateElement());
    // ODE's double hinge needs two bodies and the ground has none.
    EXPECT_TRUE(capture.Contains("Double hinge with one body: not attached", "ERROR"));
    EXPECT_EQ(element->GetActors().size(), 2u);
    // The joint is created and listed although it could not be attached.
    EXPECT_EQ(element->GetJoints().size(), 1u);
    EXPECT_EQ(element->GetJoints().front()->GetType(), 6);
    // The probe sits inside a transform and not in the actor's own map, and must still be found by
    // its name.
    EXPECT_NE(element->FindGeomByName("probe"), nullptr);
    EXPECT_NE(element->FindGeomByName("ramp"), nullptr);
    // Nothing is compared after this point; the two calls check that the finished element can be
    // put into the manager's space and moved.
    element->SetSpace(manager->GetSpace());
    element->SetMatrix(PHYTEST::At(V3d(0, 5, 0)));
}
