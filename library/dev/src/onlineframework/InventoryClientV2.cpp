#include "onlineframework/BackEndClients.h"

#include "sys/Option.h"
#include "sys/OptionToStdMapReader.h"

namespace OnlineFramework {

void InventoryClientV2::ReadBagTypes(const std::string& bimapFile)
{
    bagTypes.clear();
    SYS_Option option;
    if (!bimapFile.empty() && option.Load(bimapFile) && option.SetSection("BagType"))
        SYS_OptionToStdMapReader<std::string, unsigned int>::Read(option, bagTypes);
}

} // namespace OnlineFramework
