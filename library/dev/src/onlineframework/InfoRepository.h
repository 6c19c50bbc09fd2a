#pragma once

#include <map>
#include <string>

namespace OnlineFramework {

class GameInfo;

// The sport infos by exact name; owns none of them.
class InfoRepository
{
public:
    virtual ~InfoRepository();

    // Under its sport name, replacing what was stored there.
    void Add(GameInfo* info);
    // Null when no info has that name (case counts).
    GameInfo* Find(const std::string& name) const;

private:
    std::map<std::string, GameInfo*> infos;
};

} // namespace OnlineFramework
