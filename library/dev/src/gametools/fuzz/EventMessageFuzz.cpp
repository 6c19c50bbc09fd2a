// Event message bodies come from the match server: decoding, the parameter
// reader and the event creation must refuse bad bytes with an exception or an
// ERROR, never read past the parameters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <log4cxx/logger.h>

#include "library/dev/src/gametools/EventMessage.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"

namespace {

// One definition a parameter type, and one of them all; their names take
// the dictionary indexes 1 to 8.
HSM::EventDefManager& Definitions()
{
    static HSM::EventDefManager* const manager = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        HSM::Dictionary::GetInstance()->Clear();
        auto* const created = new HSM::EventDefManager(nullptr);
        const HSM::EventParameterDef parameters[] = {
            {"n", HSM::kNumberType, {}},      {"b", HSM::kBooleanType, {}}, {"v", HSM::kVectorType, {}},
            {"m", HSM::kNumberMapType, {"a", "b", "c"}}, {"id", HSM::kAvatarIdType, {}},
            {"s", HSM::kStringType, {}},      {"d", HSM::kDateType, {}},
        };
        std::vector<HSM::EventParameterDef> all;
        for (const HSM::EventParameterDef& parameter : parameters) {
            created->RegisterEventDef("E_" + parameter.name, {parameter}, 0, false, false);
            all.push_back(parameter);
        }
        created->RegisterEventDef("E_all", all, 0, false, false);
        HSM::Dictionary::GetInstance()->AddName("Referee");
        return created;
    }();
    return *manager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const GameTools::EventMessageInitializer initializer(&Definitions());
    GameTools::EventMessage message;
    try {
        NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data)),
                                  message);
    } catch (const NET::Serializer::Exception&) {
        return 0;
    }
    // The reader alone, against every definition.
    for (const char* name : {"E_n", "E_b", "E_v", "E_m", "E_id", "E_s", "E_d", "E_all"}) {
        message.SetDefinition(Definitions().GetEventDef(name));
        const HSM::ParameterMap values = message.ReadParams();
        if (values.size() > message.GetDefinition()->GetParameterCount())
            std::abort();
    }
    try {
        const HSM::EventPtr event = initializer.CreateEventFromMessage(message);
        // What was made travels again.
        GameTools::EventMessage again;
        again.SetFromEvent(event);
    } catch (const HSM::EventCreationException&) {
    }
    return 0;
}
