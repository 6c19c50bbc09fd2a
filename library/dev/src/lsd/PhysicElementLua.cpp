// The physic element's script methods, after the element's.
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"

namespace LSD {

namespace {

using LuaPlus::LuaObject;
using PHY::Geoms::Geom;

// The methods sit in a type table an element of another kind may share.
PhysicElement* PhyOf(Element& e)
{
    // Null when the element is of another kind. The callers below test for it, so a script call on
    // such an element does nothing or gives a neutral value instead of dereferencing a bad
    // pointer.
    return dynamic_cast<PhysicElement*>(&e);
}

// Null in two cases, an element of another kind and a physic element that has no body yet, so
// callers need a single test for both.
PHY::Element* PhyBody(Element& e)
{
    PhysicElement* const physic = PhyOf(e);
    return physic ? physic->GetBody() : nullptr;
}

LuaPlus::LuaState* PhyState(lua_State* L)
{
    // The raw methods receive the plain Lua state, while LuaObject and the vector helpers want the
    // LuaPlus one; this is the bridge between them.
    return LuaPlus::LuaState::CastState(L);
}

// Every geom, actors in order, geoms in order; those whose name contains
// `text` unless it is empty.
std::vector<Geom*> PhyGeomsContaining(PHY::Element* body, const std::string& text)
{
    std::vector<Geom*> geoms;
    // A missing body counts as a body without geoms, so the contact methods can pass GetBody() on
    // unchecked.
    if (!body)
        return geoms;
    for (const PHY::Actor* actor : body->GetActors()) {
        for (Geom* geom : actor->GetGeoms()) {
            // The match is a case-sensitive substring, not a whole name: "arm" picks both
            // "arm_left" and "forearm".
            if (text.empty() || geom->GetName().find(text) != std::string::npos)
                geoms.push_back(geom);
        }
    }
    return geoms;
}

// The complement of PhyGeomsContaining: it lists every geom in the same order, then drops those
// whose name contains the text.
std::vector<Geom*> PhyGeomsExcept(PHY::Element* body, const std::string& text)
{
    std::vector<Geom*> geoms;
    for (Geom* geom : PhyGeomsContaining(body, std::string())) {
        // The empty text needs its own test. Searching for an empty string succeeds at position 0
        // in any name, so without it an empty text would drop every geom instead of none.
        if (text.empty() || geom->GetName().find(text) == std::string::npos)
            geoms.push_back(geom);
    }
    return geoms;
}

// Pushes a new array of the traced contacts of the geoms.
void PhyPushContacts(PhysicElement* asker, const std::vector<Geom*>& geoms, lua_State* L)
{
    LuaObject array;
    array.AssignNewTable(PhyState(L));
    // Lua arrays start at 1. The index advances only for a contact that is written, so skipped
    // contacts leave no hole that would cut a script's loop short.
    int index = 1;
    for (Geom* geom : geoms) {
        for (const PHY::ContactRecord& record : geom->GetContacts()) {
            TracedContact traced;
            // On failure some of the pointers in `traced` may be null, and the lines below
            // dereference source, destination and both geoms, so the contact has to be skipped
            // here.
            if (!asker->TraceContact(record, traced))
                continue;
            LuaObject contact = array.CreateTable(index++);
            contact.SetObject("eltSrc", traced.source->GetLuaObject(PhyState(L)));
            contact.SetObject("eltDest", traced.destination->GetLuaObject(PhyState(L)));
            contact.SetObject("pos", LUA::CreateVectorTable(PhyState(L), traced.position));
            contact.SetObject("normal", LUA::CreateVectorTable(PhyState(L), traced.normal));
            contact.SetNumber("depth", record.geometry->depth);
            contact.SetString("geomSrcName", traced.sourceGeom->GetName().c_str());
            contact.SetString("geomDestName", traced.destinationGeom->GetName().c_str());
        }
    }
    // Leaves exactly one value on the stack, which is why the calling methods return 1 right after
    // this function.
    array.Push(L);
}

// Finds the actor that owns a geom even when the geom is wrapped in transforms; gives an empty
// name when there is no owner.
std::string PhyActorNameOf(Geom* geom)
{
    Geom* outer = geom;
    // A wrapped geom is reached through its transform, and transforms may be nested, so the actor
    // is asked of the outermost one.
    while (outer->GetParentTransform())
        outer = outer->GetParentTransform();
    const PHY::Actor* const actor = outer->GetActor();
    return actor ? actor->GetName() : std::string();
}

// Builds the part of a description that all shapes share. The box, ray and capsule getters add
// their own fields to the returned table, and the keys "name", "enabled", "collideBits" and
// "categoryBits" are the ones the setters read back.
LuaObject PhyDescribeGeom(lua_State* L, Geom* geom)
{
    LuaObject table;
    table.AssignNewTable(PhyState(L));
    table.SetString("name", geom->GetName().c_str());
    table.SetString("bodyName", PhyActorNameOf(geom).c_str());
    // Both masks go out as numbers; a double holds any 32-bit value exactly, for example
    // 4294967295, so no bit is lost in this conversion.
    table.SetNumber("collideBits", double(dGeomGetCollideBits(geom->GetOdeGeom())));
    table.SetNumber("categoryBits", double(dGeomGetCategoryBits(geom->GetOdeGeom())));
    table.SetBoolean("enabled", dGeomIsEnabled(geom->GetOdeGeom()) != 0);
    return table;
}

// A partial update: a key that is absent or of the wrong type leaves that setting of the geom as
// it was. A script can thus change the category bits alone without knowing the rest.
void PhyApplyGeomSettings(Geom* geom, const LuaObject& description)
{
    const LuaObject enabled = description.GetByName("enabled");
    // Only a real boolean counts. In a description with enabled = 0 the value is a number, so the
    // geom keeps its state.
    if (enabled.IsBoolean()) {
        if (enabled.GetBoolean())
            dGeomEnable(geom->GetOdeGeom());
        else
            dGeomDisable(geom->GetOdeGeom());
    }
    const LuaObject collide = description.GetByName("collideBits");
    if (collide.IsNumber())
        geom->SetCollideBits(LuaPlus::NumberTo<uint32_t>(collide.GetNumber()));
    const LuaObject category = description.GetByName("categoryBits");
    if (category.IsNumber())
        geom->SetCategoryBits(LuaPlus::NumberTo<uint32_t>(category.GetNumber()));
}

// The description at `index` when it is a table with a string "name".
bool PhyReadDescription(lua_State* L, int index, LuaObject& description, std::string& name)
{
    // The type is tested before the LuaObject is built, since the field lookup below needs a
    // table. Use the two outputs only after a true result: `description` is already assigned when
    // the name turns out to be missing.
    if (lua_type(L, index) != LUA_TTABLE)
        return false;
    description = LuaObject(PhyState(L), L, index);
    const LuaObject field = description.GetByName("name");
    if (!field.IsString())
        return false;
    name = field.GetString();
    return true;
}

// Looks in one actor only and compares whole names; the first match wins. Null stands for no body,
// no such actor or no such geom alike, and callers don't tell these apart.
Geom* PhyGeomInActor(PHY::Element* body, const std::string& actorName, const std::string& geomName)
{
    const PHY::Actor* const actor = body ? body->FindActorByName(actorName) : nullptr;
    if (!actor)
        return nullptr;
    for (Geom* geom : actor->GetGeoms()) {
        if (geom->GetName() == geomName)
            return geom;
    }
    return nullptr;
}

// Typed methods.

void PhyUpdatePhysicToModel(Element& e)
{
    if (PhysicElement* const p = PhyOf(e))
        p->UpdatePhysicToModel();
}

void PhyClearCollisions(Element& e)
{
    if (PhysicElement* const p = PhyOf(e))
        p->ClearCollisions();
}

bool PhyHasPhysic(Element& e)
{
    // HasPhysic is virtual on Element, so this is the one typed method here that needs no cast and
    // answers for elements of any kind.
    return e.HasPhysic();
}

float PhyGetMass(Element& e)
{
    PhysicElement* const p = PhyOf(e);
    // A script can't tell an element of another kind from one of mass 0 by this value; HasPhysic
    // is the call to ask first.
    return p ? p->GetMass() : 0.0f;
}

void PhyCollide(Element& e)
{
    if (PhysicElement* const p = PhyOf(e))
        p->Collide();
}

void PhyLazyCollide(Element& e)
{
    if (PhysicElement* const p = PhyOf(e))
        p->LazyCollide();
}

SPM::V3d PhyGetPhysicPos(Element& e)
{
    PhysicElement* const p = PhyOf(e);
    return p ? p->GetPhysicPos() : SPM::V3d();
}

// Moves the body itself, not the model; without a body the call is dropped. SetODEPosition comes
// through here too, so a change affects both script names.
void PhySetPhysicPos(Element& e, SPM::V3d position)
{
    if (PHY::Element* const body = PhyBody(e))
        body->SetPosition(position);
}

SPM::V3d PhyGetPhysicAngle(Element& e)
{
    PhysicElement* const p = PhyOf(e);
    return p ? p->GetPhysicAngle() : SPM::V3d();
}

void PhySetPhysicAngle(Element& e, SPM::V3d degrees)
{
    // The vector's x, y and z are passed on in that order as the three Euler angles.
    // SetODERotation shares this path.
    if (PHY::Element* const body = PhyBody(e))
        body->SetEulerAngles(degrees.x, degrees.y, degrees.z);
}

SPM::V3d PhyGetPhysicDirAt(Element& e)
{
    PhysicElement* const p = PhyOf(e);
    // The three direction getters map to the body's axes: "at" is Z, "up" is Y and "right" is X.
    // PhySetPhysicMatrix uses the same three names for its rows.
    return p ? p->GetPhysicAxisZ() : SPM::V3d();
}

SPM::V3d PhyGetPhysicDirUp(Element& e)
{
    PhysicElement* const p = PhyOf(e);
    return p ? p->GetPhysicAxisY() : SPM::V3d();
}

SPM::V3d PhyGetPhysicDirRight(Element& e)
{
    PhysicElement* const p = PhyOf(e);
    return p ? p->GetPhysicAxisX() : SPM::V3d();
}

SPM::V3d PhyGetPhysicSpeed(Element& e)
{
    PhysicElement* const p = PhyOf(e);
    // This is the value stored in the physic element, not the body's velocity. GetODELinearV asks
    // for the latter, and the two may differ.
    return p ? p->GetPhysicSpeed() : SPM::V3d();
}

void PhySetPhysicSpeed(Element& e, SPM::V3d speed)
{
    // Only stores the speed; the body isn't touched by this call. SetODELinearV is the one that
    // writes to the body at once.
    if (PhysicElement* const p = PhyOf(e))
        p->SetPhysicSpeed(speed);
}

void PhySetAllODEGeomCollideBits(Element& e, uint32_t mask)
{
    if (PhysicElement* const p = PhyOf(e))
        p->SetAllGeomsCollideBits(mask);
}

void PhySetAllODEGeomCategoryBits(Element& e, uint32_t mask)
{
    if (PhysicElement* const p = PhyOf(e))
        p->SetAllGeomsCategoryBits(mask);
}

uint32_t PhyGetCategoryBits(Element& e)
{
    PhysicElement* const p = PhyOf(e);
    return p ? p->GetCategoryBits() : 0u;
}

void PhySetPhysicEnabled(Element& e, int32_t flag)
{
    // The script passes a number here, not a boolean: 0 disables and any other value, such as 1 or
    // -1, enables.
    if (PhysicElement* const p = PhyOf(e))
        p->SetPhysicEnabled(flag != 0);
}

bool PhySetCollideBitsForGeoms(Element& e, std::string text, uint32_t collide, uint32_t category)
{
    PhysicElement* const p = PhyOf(e);
    // False for an element of another kind; otherwise the answer is the one SetCollideBitsForGeoms
    // gives.
    return p && p->SetCollideBitsForGeoms(text, collide, category);
}

// Raw methods.

int PhyGetContactsForGeoms(Element& e, lua_State* L)
{
    PhysicElement* const p = PhyOf(e);
    // Slot 1 holds the element the method is called on, so script arguments start at 2. The check
    // comes before the iterator below, which needs a table to walk.
    if (lua_type(L, 2) != LUA_TTABLE)
        throw LuaPlus::LuaException("GetContactsForGeoms: a table of geom names is expected", PhyState(L));
    std::vector<Geom*> geoms;
    const LuaObject names(PhyState(L), L, 2);
    for (LuaPlus::LuaTableIterator it(names); it; it.Next()) {
        if (!it.GetValue().IsString())
            throw LuaPlus::LuaException("GetContactsForGeoms: geom names must be strings", PhyState(L));
        // The whole `p && body` test is the condition of the conditional operator, so the lookup
        // runs only with a body. Names that match no geom are skipped silently, while a name
        // listed twice adds its geom, and so its contacts, twice.
        if (Geom* const geom = p && p->GetBody() ? p->GetBody()->FindGeomByName(it.GetValue().GetString()) : nullptr)
            geoms.push_back(geom);
    }
    // Tested only after the names were checked, so a malformed argument raises the same error for
    // every kind of element. The empty table lets the script loop over the result without a nil
    // test.
    if (!p) {
        lua_newtable(L);
        return 1;
    }
    PhyPushContacts(p, geoms, L);
    return 1;
}

int PhyGetContacts(Element& e, lua_State* L)
{
    // Read first, so a bad argument is reported even when the element has no physics.
    const std::string name = LuaPlus::CheckString(L, 2);
    PhysicElement* const p = PhyOf(e);
    std::vector<Geom*> geoms;
    if (p && p->GetBody()) {
        // One geom found by its name, unlike the substring match of GetAllContactsExept. With no
        // match the list stays empty and the script gets an empty table.
        if (Geom* const geom = p->GetBody()->FindGeomByName(name))
            geoms.push_back(geom);
    }
    if (!p) {
        lua_newtable(L);
        return 1;
    }
    PhyPushContacts(p, geoms, L);
    return 1;
}

int PhyGetAllContacts(Element& e, lua_State* L)
{
    PhysicElement* const p = PhyOf(e);
    if (!p) {
        lua_newtable(L);
        return 1;
    }
    // The empty text switches the name filter off, so all geoms of the body take part.
    PhyPushContacts(p, PhyGeomsContaining(p->GetBody(), std::string()), L);
    return 1;
}

int PhyGetAllContactsExept(Element& e, lua_State* L)
{
    const std::string text = LuaPlus::CheckString(L, 2);
    PhysicElement* const p = PhyOf(e);
    if (!p) {
        lua_newtable(L);
        return 1;
    }
    // An empty text excludes nothing, which makes the result the same as that of GetAllContacts.
    PhyPushContacts(p, PhyGeomsExcept(p->GetBody(), text), L);
    return 1;
}

int PhyGetAllContactsSimpleExept(Element& e, lua_State* L)
{
    const std::string text = LuaPlus::CheckString(L, 2);
    PhysicElement* const p = PhyOf(e);
    // The set reduces contacts to who touches whom. If two geoms of A touch B at five points, and
    // each contact traces to A and B in that order, the script gets one entry instead of five. The
    // order of the entries comes from comparing pointers, so scripts must not rely on it.
    std::set<std::pair<PhysicElement*, PhysicElement*>> pairs;
    if (p) {
        for (Geom* geom : PhyGeomsExcept(p->GetBody(), text)) {
            for (const PHY::ContactRecord& record : geom->GetContacts()) {
                TracedContact traced;
                // The geoms, position and depth are dropped on purpose here: only the two elements
                // form the key, otherwise no two contacts would merge.
                if (p->TraceContact(record, traced))
                    pairs.emplace(traced.source, traced.destination);
            }
        }
    }
    LuaObject array;
    array.AssignNewTable(PhyState(L));
    int index = 1;
    for (const auto& pair : pairs) {
        LuaObject entry = array.CreateTable(index++);
        entry.SetObject("eltSrc", pair.first->GetLuaObject(PhyState(L)));
        entry.SetObject("eltDest", pair.second->GetLuaObject(PhyState(L)));
    }
    array.Push(L);
    return 1;
}

int PhySetPhysicDirAtAndUp(Element& e, lua_State* L)
{
    // Both vectors are required. The error names the first wrong argument: with 2 and 3 both bad
    // it reports 2.
    if (lua_type(L, 2) != LUA_TTABLE || lua_type(L, 3) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(lua_type(L, 2) != LUA_TTABLE ? 2 : 3, "bad argument");
    const SPM::V3d at = LUA::GetV3d(LuaObject(PhyState(L), L, 2));
    const SPM::V3d up = LUA::GetV3d(LuaObject(PhyState(L), L, 3));
    // The factor is optional and defaults to 1. The type test is strict, so a numeric string such
    // as "0.5" also ends up as 1 rather than being converted.
    const float factor = lua_type(L, 4) == LUA_TNUMBER ? float(lua_tonumber(L, 4)) : 1.0f;
    if (PhysicElement* const p = PhyOf(e))
        p->BlendPhysicAngle(at, up, factor);
    return 0;
}

int PhySetPhysicSpeedTurn(Element& e, lua_State* L)
{
    const SPM::V3d degrees = LUA::GetV3d(LuaObject(PhyState(L), L, 2));
    if (PhysicElement* const p = PhyOf(e))
        p->RotatePhysic(degrees);
    return 0;
}

int PhyGetPhysicMatrix(Element& e, lua_State* L)
{
    PHY::Element* const body = PhyBody(e);
    // An identity matrix instead of nil keeps the result usable in script arithmetic when there is
    // no body.
    if (!body) {
        LUA::PushMatrixTable(L, SPM::Mtx4x3::Identity());
        return 1;
    }
    // The matrix has to be refreshed from the root actor before it is read; without this call the
    // script could get the pose of an earlier update.
    body->UpdateMatrixFromRootActor();
    LUA::PushMatrixTable(L, body->GetMatrix());
    return 1;
}

int PhySetPhysicMatrix(Element& e, lua_State* L)
{
    // Fields the script leaves out keep their identity value, not the body's current one. A table
    // holding only pos = (1, 2, 3) moves the body there and also resets its axes. To change one
    // part alone, start from the table GetPhysicMatrix returns.
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    if (lua_type(L, 2) == LUA_TTABLE) {
        const LuaObject table(PhyState(L), L, 2);
        const LuaObject right = table.GetByName("right");
        const LuaObject up = table.GetByName("up");
        const LuaObject at = table.GetByName("at");
        const LuaObject pos = table.GetByName("pos");
        if (!right.IsNil())
            matrix.right = LUA::GetV3d(right);
        if (!up.IsNil())
            matrix.up = LUA::GetV3d(up);
        if (!at.IsNil())
            matrix.at = LUA::GetV3d(at);
        if (!pos.IsNil())
            matrix.pos = LUA::GetV3d(pos);
    }
    if (PHY::Element* const body = PhyBody(e))
        body->SetMatrix(matrix);
    return 0;
}

int PhySetODEPosition(Element& e, lua_State* L)
{
    // Same effect as SetPhysicPos; only the way the argument is read differs, from the stack here
    // and through the registrar there.
    PhySetPhysicPos(e, LUA::GetV3d(LuaObject(PhyState(L), L, 2)));
    return 0;
}

int PhySetODERotation(Element& e, lua_State* L)
{
    PhySetPhysicAngle(e, LUA::GetV3d(LuaObject(PhyState(L), L, 2)));
    return 0;
}

int PhySetODELinearV(Element& e, lua_State* L)
{
    const SPM::V3d velocity = LUA::GetV3d(LuaObject(PhyState(L), L, 2));
    // The velocity goes straight to the body, leaving the speed kept by SetPhysicSpeed unchanged.
    if (PHY::Element* const body = PhyBody(e))
        body->SetLinearVelocity(velocity);
    return 0;
}

int PhySetODEAngularV(Element& e, lua_State* L)
{
    const SPM::V3d velocity = LUA::GetV3d(LuaObject(PhyState(L), L, 2));
    if (PHY::Element* const body = PhyBody(e))
        body->SetAngularVelocity(velocity);
    return 0;
}

int PhyGetODEPosition(Element& e, lua_State* L)
{
    // Goes through the typed getter, so GetODEPosition and GetPhysicPos can't drift apart.
    LUA::PushVectorTable(L, PhyGetPhysicPos(e));
    return 1;
}

int PhyGetODERotation(Element& e, lua_State* L)
{
    LUA::PushVectorTable(L, PhyGetPhysicAngle(e));
    return 1;
}

int PhyGetODELinearV(Element& e, lua_State* L)
{
    PhysicElement* const p = PhyOf(e);
    // A vector table is pushed in either case, so the script can read its fields without testing
    // for nil.
    LUA::PushVectorTable(L, p ? p->GetLinearVelocity() : SPM::V3d());
    return 1;
}

int PhyGetODEAngularV(Element& e, lua_State* L)
{
    PhysicElement* const p = PhyOf(e);
    LUA::PushVectorTable(L, p ? p->GetAngularVelocity() : SPM::V3d());
    return 1;
}

int PhySetODEBox(Element& e, lua_State* L)
{
    const std::string actor = LuaPlus::CheckString(L, 2);
    LuaObject description;
    std::string name;
    if (!PhyReadDescription(L, 3, description, name))
        return 0;
    // A dynamic_cast of null gives null, so the one test below covers a missing body, actor or
    // geom as well as a geom of another shape.
    auto* const box = dynamic_cast<PHY::Geoms::Box*>(PhyGeomInActor(PhyBody(e), actor, name));
    if (!box)
        return 0;
    // Applied before the size is looked at: if the size then raises an error, the enabled state
    // and the masks have already changed.
    PhyApplyGeomSettings(box, description);
    const LuaObject size = description.GetByName("size");
    if (size.IsTable()) {
        const LuaObject width = size.GetByName("width");
        const LuaObject height = size.GetByName("height");
        const LuaObject depth = size.GetByName("depth");
        // The size may be left out as a whole, but once it is given all three numbers are needed,
        // because SetLengths replaces the three lengths together.
        if (!width.IsNumber() || !height.IsNumber() || !depth.IsNumber())
            throw LuaPlus::LuaException("SetODEBox: width, height and depth must be numbers", PhyState(L));
        // Width, height and depth become x, y and z: width 2, height 1, depth 4 gives (2, 1, 4).
        // GetODEBox reads them back in the same order, and the two must stay in step.
        box->SetLengths(SPM::V3d(width.GetFloat(), height.GetFloat(), depth.GetFloat()));
    }
    return 0;
}

int PhyGetODEBox(Element& e, lua_State* L)
{
    const std::string actor = LuaPlus::CheckString(L, 2);
    const std::string name = LuaPlus::CheckString(L, 3);
    auto* const box = dynamic_cast<PHY::Geoms::Box*>(PhyGeomInActor(PhyBody(e), actor, name));
    if (!box) {
        lua_pushnil(L);
        return 1;
    }
    LuaObject table = PhyDescribeGeom(L, box);
    const SPM::V3d lengths = box->GetLengths();
    LuaObject size = table.CreateTable("size");
    size.SetNumber("width", lengths.x);
    size.SetNumber("height", lengths.y);
    size.SetNumber("depth", lengths.z);
    table.Push(L);
    return 1;
}

// Over all actors, once the named actor exists.
Geom* PhyGeomAnywhere(Element& e, const std::string& actor, const std::string& name)
{
    // SetODERay and SetODECapsule search this way. SetODEBox is stricter and finds only geoms that
    // the named actor itself lists.
    PHY::Element* const body = PhyBody(e);
    if (!body || !body->FindActorByName(actor))
        return nullptr;
    return body->FindGeomByName(name);
}

int PhySetODERay(Element& e, lua_State* L)
{
    const std::string actor = LuaPlus::CheckString(L, 2);
    LuaObject description;
    std::string name;
    if (!PhyReadDescription(L, 3, description, name))
        return 0;
    // A geom of that name with another shape fails the cast and is left untouched, including its
    // masks.
    if (auto* const ray = dynamic_cast<PHY::Geoms::Ray*>(PhyGeomAnywhere(e, actor, name)))
        FillRayFromLUA(PhyState(L), *ray, description);
    return 0;
}

int PhyGetODERay(Element& e, lua_State* L)
{
    const std::string actor = LuaPlus::CheckString(L, 2);
    const std::string name = LuaPlus::CheckString(L, 3);
    PhysicElement* const p = PhyOf(e);
    PHY::Geoms::Ray* const ray = p ? p->FindRayGeom(actor, name) : nullptr;
    // Returns no value at all, where GetODEBox and GetODEGeom push nil. An assignment in the
    // script sees nil either way, but passed on as a last argument the result is absent.
    if (!ray)
        return 0;
    LuaObject table = PhyDescribeGeom(L, ray);
    table.SetObject("origin", LUA::CreateVectorTable(PhyState(L), ray->GetOrigin()));
    // Packs direction and length into one vector, the form FillRayFromLUA takes apart again. A
    // unit direction (0, 0, 1) with length 5 is reported as (0, 0, 5), so the table can be handed
    // back to SetODERay.
    table.SetObject("direction", LUA::CreateVectorTable(PhyState(L), ray->GetDirection() * ray->GetLength()));
    table.Push(L);
    return 1;
}

int PhySetODECapsule(Element& e, lua_State* L)
{
    const std::string actor = LuaPlus::CheckString(L, 2);
    LuaObject description;
    std::string name;
    if (!PhyReadDescription(L, 3, description, name))
        return 0;
    auto* const capsule = dynamic_cast<PHY::Geoms::CappedCylinder*>(PhyGeomAnywhere(e, actor, name));
    if (!capsule)
        return 0;
    PhyApplyGeomSettings(capsule, description);
    // Radius and length are independent, unlike the three sizes of a box: either may be given
    // alone, and the other then stays as it is.
    const LuaObject radius = description.GetByName("radius");
    if (radius.IsNumber())
        capsule->SetRadius(radius.GetFloat());
    const LuaObject length = description.GetByName("length");
    if (length.IsNumber())
        capsule->SetLength(length.GetFloat());
    return 0;
}

int PhyGetODECapsule(Element& e, lua_State* L)
{
    const std::string actor = LuaPlus::CheckString(L, 2);
    const std::string name = LuaPlus::CheckString(L, 3);
    PhysicElement* const p = PhyOf(e);
    PHY::Geoms::CappedCylinder* const capsule = p ? p->FindCapsuleGeom(actor, name) : nullptr;
    if (!capsule)
        return 0;
    LuaObject table = PhyDescribeGeom(L, capsule);
    table.SetNumber("length", capsule->GetLength());
    table.SetNumber("radius", capsule->GetRadius());
    table.Push(L);
    return 1;
}

int PhyGetODEGeoms(Element& e, lua_State* L)
{
    const std::string text = LuaPlus::CheckString(L, 2);
    PHY::Element* const body = PhyBody(e);
    // Nil means there is no body; a body where no name matches gives an empty table instead. An
    // empty text lists every geom.
    if (!body) {
        lua_pushnil(L);
        return 1;
    }
    LuaObject array;
    array.AssignNewTable(PhyState(L));
    int index = 1;
    for (Geom* geom : PhyGeomsContaining(body, text))
        array.SetObject(index++, PhyDescribeGeom(L, geom));
    array.Push(L);
    return 1;
}

int PhySetODEGeom(Element& e, lua_State* L)
{
    const std::string actor = LuaPlus::CheckString(L, 2);
    LuaObject description;
    std::string name;
    if (!PhyReadDescription(L, 3, description, name))
        return 0;
    PHY::Element* const body = PhyBody(e);
    if (!body)
        return 0;
    Geom* geom;
    // A known actor limits the search to its own geoms, with no second try elsewhere if the geom
    // isn't among them. An empty or unknown actor name widens the search to the whole body.
    if (!actor.empty() && body->FindActorByName(actor))
        geom = PhyGeomInActor(body, actor, name);
    else
        geom = body->FindGeomByName(name);
    if (geom)
        PhyApplyGeomSettings(geom, description);
    return 0;
}

int PhyGetODEGeom(Element& e, lua_State* L)
{
    const std::string actor = LuaPlus::CheckString(L, 2);
    const std::string name = LuaPlus::CheckString(L, 3);
    // The actor has to match here: there is no search over the whole body as in SetODEGeom, so a
    // geom which that method reached without an actor name may come back as nil.
    Geom* const geom = PhyGeomInActor(PhyBody(e), actor, name);
    if (!geom) {
        lua_pushnil(L);
        return 1;
    }
    PhyDescribeGeom(L, geom).Push(L);
    return 1;
}

int PhyConnectFunction(Element& e, lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    // Anything but a function is ignored without an error, so nil can't be used to disconnect a
    // name.
    if (lua_type(L, 3) != LUA_TFUNCTION)
        return 0;
    if (PhysicElement* const p = PhyOf(e))
        p->ConnectFunction(name, LuaObject(PhyState(L), L, 3));
    return 0;
}

// The single list of script methods, run both to fill a method table and to collect names, so a
// new method needs to be added only here. Direct takes a function with typed parameters and
// result; Raw takes one that reads the Lua stack itself and returns how many values it pushed.
void PhyRegisterMethods(ElementMethodRegistrar& r)
{
    // Scripts reach the methods through these strings, so their spelling, "Exept" included, is
    // part of the interface and changing it breaks existing calls.
    r.Direct("UpdatePhysicToModel", &PhyUpdatePhysicToModel);
    r.Direct("ClearCollisions", &PhyClearCollisions);
    r.Raw("GetContactsForGeoms", &PhyGetContactsForGeoms);
    r.Raw("GetContacts", &PhyGetContacts);
    r.Raw("GetAllContacts", &PhyGetAllContacts);
    r.Raw("GetAllContactsExept", &PhyGetAllContactsExept);
    r.Raw("GetAllContactsSimpleExept", &PhyGetAllContactsSimpleExept);
    r.Direct("HasPhysic", &PhyHasPhysic);
    r.Direct("GetMass", &PhyGetMass);
    r.Direct("Collide", &PhyCollide);
    r.Direct("LazyCollide", &PhyLazyCollide);
    r.Direct("GetPhysicPos", &PhyGetPhysicPos);
    r.Direct("SetPhysicPos", &PhySetPhysicPos);
    r.Direct("GetPhysicAngle", &PhyGetPhysicAngle);
    r.Direct("SetPhysicAngle", &PhySetPhysicAngle);
    r.Direct("GetPhysicDirAt", &PhyGetPhysicDirAt);
    r.Direct("GetPhysicDirUp", &PhyGetPhysicDirUp);
    r.Direct("GetPhysicDirRight", &PhyGetPhysicDirRight);
    r.Raw("SetPhysicDirAtAndUp", &PhySetPhysicDirAtAndUp);
    r.Raw("SetPhysicSpeedTurn", &PhySetPhysicSpeedTurn);
    r.Raw("GetPhysicMatrix", &PhyGetPhysicMatrix);
    r.Raw("SetPhysicMatrix", &PhySetPhysicMatrix);
    r.Direct("GetPhysicSpeed", &PhyGetPhysicSpeed);
    r.Direct("SetPhysicSpeed", &PhySetPhysicSpeed);
    r.Raw("SetODEPosition", &PhySetODEPosition);
    r.Raw("SetODERotation", &PhySetODERotation);
    r.Raw("SetODELinearV", &PhySetODELinearV);
    r.Raw("SetODEAngularV", &PhySetODEAngularV);
    r.Raw("GetODEPosition", &PhyGetODEPosition);
    r.Raw("GetODERotation", &PhyGetODERotation);
    r.Raw("GetODELinearV", &PhyGetODELinearV);
    r.Raw("GetODEAngularV", &PhyGetODEAngularV);
    r.Raw("SetODEBox", &PhySetODEBox);
    r.Raw("GetODEBox", &PhyGetODEBox);
    r.Raw("SetODERay", &PhySetODERay);
    r.Raw("GetODERay", &PhyGetODERay);
    r.Raw("SetODECapsule", &PhySetODECapsule);
    r.Raw("GetODECapsule", &PhyGetODECapsule);
    r.Raw("GetODEGeoms", &PhyGetODEGeoms);
    r.Raw("SetODEGeom", &PhySetODEGeom);
    r.Raw("GetODEGeom", &PhyGetODEGeom);
    r.Direct("SetAllODEGeomCollideBits", &PhySetAllODEGeomCollideBits);
    r.Direct("SetAllODEGeomCategoryBits", &PhySetAllODEGeomCategoryBits);
    r.Direct("GetCategoryBits", &PhyGetCategoryBits);
    r.Direct("SetPhysicEnabled", &PhySetPhysicEnabled);
    r.Raw("ConnectFunction", &PhyConnectFunction);
    r.Direct("SetCollideBitsForGeoms", &PhySetCollideBitsForGeoms);
}

} // namespace

void FillRayFromLUA(LuaPlus::LuaState* state, PHY::Geoms::Ray& ray, const LuaPlus::LuaObject& description)
{
    (void)state;
    // The common settings and the origin are applied first and stay applied even if the direction
    // is refused below.
    PhyApplyGeomSettings(&ray, description);
    const LuaObject origin = description.GetByName("origin");
    if (origin.IsTable())
        ray.SetOrigin(LUA::GetV3d(origin));
    SPM::V3d direction = ray.GetDirection();
    const LuaObject given = description.GetByName("direction");
    if (given.IsTable())
        direction = LUA::GetV3d(given);
    // A zero vector has length 0, and the division below would then fill the direction with
    // invalid numbers. Returning here keeps the ray's former direction and length.
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) {
        SYS_LOG_WARN(Logger(), "PhysicElementLua", "FillRayFromLUA can't compute Ray because given direction is NULL");
        return;
    }
    // Splits the vector into a unit direction and a length. For (0, 3, 4) the length is 5 and the
    // stored direction is (0, 0.6, 0.8); GetODERay multiplies them back together.
    const float length = direction.GetLength();
    ray.SetDirection(direction * (1.0f / length));
    ray.SetLength(length);
}

void PhysicElement::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    // The base call puts in the methods common to all elements; without it the table would hold
    // only the physic ones listed here.
    Element::RegisterLuaMethods(table);
    ElementMethodRegistrar registrar(&table, nullptr);
    PhyRegisterMethods(registrar);
}

std::vector<std::string> GetPhysicElementLuaMethodNames()
{
    std::vector<std::string> names;
    // The same list run with no table and a name vector instead, so the names always agree with
    // what is registered. Those added by Element::RegisterLuaMethods aren't among them.
    ElementMethodRegistrar registrar(nullptr, &names);
    PhyRegisterMethods(registrar);
    return names;
}

} // namespace LSD
