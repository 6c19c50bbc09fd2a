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

    void Add(GameInfo* info);
    GameInfo* Find(const std::string& name) const;

private:
    std::map<std::string, GameInfo*> infos;
};

} // namespace OnlineFramework
