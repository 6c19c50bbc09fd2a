#include "xml/Parser.h"

#include <mutex>

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/internal/MemoryManagerImpl.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "sys/Log.h"
#include "xml/Memory.h"
#include "xml/Transcode.h"
#include "xml/XMLNetAccessorImpl.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

std::mutex& InitMutex()
{
    static std::mutex mutex;
    return mutex;
}

int initCount = 0;
// Built on first use and never deleted: the parser must not delete it either.
XMLNetAccessorImpl* netAccessor = nullptr;

void InstallNetAccessor()
{
    if (!netAccessor || XMLPlatformUtils::fgNetAccessor == netAccessor)
        return;
    // The parser's own accessor (which would fetch by itself) goes away.
    delete XMLPlatformUtils::fgNetAccessor;
    XMLPlatformUtils::fgNetAccessor = netAccessor;
}

void ReleaseManagers()
{
    Memory::GCAtomicMemoryManager::ReleaseInstance();
    Memory::GCMemoryManager::ReleaseInstance();
}

} // namespace

bool Initialize()
{
    std::lock_guard<std::mutex> lock(InitMutex());
    Memory::GCMemoryManager* const manager = Memory::GCMemoryManager::GetInstance();
    Memory::GCAtomicMemoryManager::GetInstance();
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr, nullptr, manager);
    } catch (const XMLException& exception) {
        SYS_LOG_ERROR(logger, "Parser", "Error during initialization! :\n%s\n",
                      implementation::ToUtf8(exception.getMessage()).c_str());
        ReleaseManagers();
        return false;
    }
    if (initCount++ == 0) {
        xalanc::XalanTransformer::initialize(*manager);
        InstallNetAccessor();
    }
    return true;
}

void Terminate()
{
    std::lock_guard<std::mutex> lock(InitMutex());
    if (initCount == 0)
        return;
    if (--initCount == 0) {
        xalanc::XalanTransformer::terminate();
        if (XMLPlatformUtils::fgNetAccessor == netAccessor)
            XMLPlatformUtils::fgNetAccessor = nullptr;
    }
    XMLPlatformUtils::Terminate();
    ReleaseManagers();
}

void SetNetAccessor(NetAccessor* accessor)
{
    std::lock_guard<std::mutex> lock(InitMutex());
    if (!netAccessor) {
        // Its own heap: it may be set before the parser has a memory manager.
        static MemoryManagerImpl heap;
        netAccessor = new (&heap) XMLNetAccessorImpl;
    }
    netAccessor->SetAccessor(accessor);
    if (initCount > 0)
        InstallNetAccessor();
}

} // namespace XML
