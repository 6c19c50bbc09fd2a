#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "javanet/ClientDataBackupService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

class ClientDataBackupClient;

using BackupValues = std::map<std::string, std::string>;

// One request sent or waiting: the values a save carries (or the key of a
// single delete) and the script's own functions.
struct RequestInfos
{
    std::uint32_t avatarId = 0;
    std::uint32_t accountId = 0;
    BackupValues values;
    LuaPlus::LuaObject callback;
    LuaPlus::LuaObject errorCallback;
    // Which store, and whether it is a save: only a save's end touches the
    // in-flight flag and the server copy's rollback.
    bool account = false;
    bool save = false;
};

// Local, server and snapshot copies of the avatar and account values, the
// requests in flight, and the script functions each of them carries.
class ClientDataBackupResponseHandler
    : public JavaNET::ClientDataBackupService::ClientDataBackupServiceResponseHandler,
      public TableCallbacks
{
public:
    void GetAvatarValues(unsigned int correlator, const BackupValues& result) override;
    void DeleteAvatarValue(unsigned int correlator) override;
    void DeleteAllAvatarValues(unsigned int correlator) override;
    void SetAvatarValues(unsigned int correlator) override;
    void GetAccountValues(unsigned int correlator, const BackupValues& result) override;
    void DeleteAccountValue(unsigned int correlator) override;
    void DeleteAllAccountValues(unsigned int correlator) override;
    void SetAccountValues(unsigned int correlator) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;

    void SetClient(ClientDataBackupClient* owner) { client = owner; }

    // Local values that differ from, or are missing in, the server copy.
    BackupValues GetAvatarChanges(std::uint32_t avatarId) const;
    BackupValues GetAccountChanges() const;
    // Keys with a value, then every key containing a key without one.
    BackupValues LookUpAvatarValues(std::uint32_t avatarId, const std::vector<std::string>& keys) const;
    BackupValues LookUpAccountValues(const std::vector<std::string>& keys) const;
    void ClearAllCaches();

    void AddPendingRequest(unsigned int correlator, const RequestInfos& request) { pendingRequests[correlator] = request; }
    void ReleaseRequestFunctions();

    std::map<std::uint32_t, BackupValues> avatarValues;
    BackupValues accountValues;
    std::map<std::uint32_t, BackupValues> serverAvatarValues;
    std::map<std::uint32_t, BackupValues> avatarSnapshot;
    BackupValues serverAccountValues;
    BackupValues accountSnapshot;
    std::map<unsigned int, RequestInfos> pendingRequests;
    bool avatarSaveInFlight = false;
    bool accountSaveInFlight = false;

private:
    // The request of a reply, taken out of the pending ones; false: none.
    bool TakeRequest(unsigned int correlator, RequestInfos& request);
    // A save ended without success: its values go back to the snapshot.
    void RollBackSave(const RequestInfos& request);
    void SendNextSave(bool account);
    void CallSuccess(const RequestInfos& request, unsigned int correlator);
    void CallSuccess(const RequestInfos& request, unsigned int correlator, const BackupValues& values);

    ClientDataBackupClient* client = nullptr;
};

using ClientDataBackupClientHandlerContainer = BackEndClientHandlerContainer<ClientDataBackupResponseHandler>;

// "DataBackup" in "Client": string values per avatar and per account, read
// and written locally at once; a save sends only the changes, one save of a
// kind at a time, the others queued.
class ClientDataBackupClient
    : public BackEndClient<JavaNET::ClientDataBackupService::ClientDataBackupService,
                           JavaNET::ClientDataBackupService::ClientDataBackupServiceResponseHandler,
                           ClientDataBackupResponseHandler>
{
public:
    explicit ClientDataBackupClient(const char* tableName = "DataBackup") : BackEndClient(tableName) {}
    ~ClientDataBackupClient() override;

    void RegisterLua(LuaPlus::LuaObject& parent);
    // Also the script functions of the requests in flight and queued.
    void ResetScriptReferences();

    unsigned int DoSaveAvatarValues(std::uint32_t avatarId, const RequestInfos& request);
    unsigned int DoSaveAccountValues(std::uint32_t accountId, const RequestInfos& request);
    // The next queued save of that kind, when none is in flight.
    void SendNextAvatarSave();
    void SendNextAccountSave();
    // SaveAvatarValues and SaveAccountValues without Lua: 0 (nothing to
    // send), -1 (queued), or the correlator; `second` the correlator of a
    // queued save sent meanwhile, else 0.
    long long SaveAvatar(std::uint32_t avatarId, const RequestInfos& request, unsigned int& second);
    long long SaveAccount(std::uint32_t accountId, const RequestInfos& request, unsigned int& second);

    // The other requests without Lua, each recorded under its correlator.
    unsigned int SendGetAllAvatarValues(std::uint32_t avatarId, RequestInfos request);
    unsigned int SendDeleteAvatarValue(std::uint32_t avatarId, const std::string& key, RequestInfos request);
    unsigned int SendDeleteAllAvatarValues(std::uint32_t avatarId, RequestInfos request);
    unsigned int SendGetAllAccountValues(std::uint32_t accountId, RequestInfos request);
    unsigned int SendDeleteAccountValue(std::uint32_t accountId, const std::string& key, RequestInfos request);
    unsigned int SendDeleteAllAccountValues(std::uint32_t accountId, RequestInfos request);

    std::size_t CountQueuedSaves(bool account) const { return (account ? accountSaveQueue : avatarSaveQueue).size(); }

    int GetAllAvatarValuesFromServerLUA(lua_State* L);
    int GetAvatarValuesLUA(lua_State* L);
    int SetAvatarValuesLUA(lua_State* L);
    int DeleteAvatarValueLUA(lua_State* L);
    int DeleteAllAvatarValuesLUA(lua_State* L);
    int SaveAvatarValuesLUA(lua_State* L);
    int GetAllAccountValuesFromServerLUA(lua_State* L);
    int GetAccountValuesLUA(lua_State* L);
    int SetAccountValuesLUA(lua_State* L);
    int DeleteAccountValueLUA(lua_State* L);
    int DeleteAllAccountValuesLUA(lua_State* L);
    int SaveAccountValuesLUA(lua_State* L);
    int ClearAllCachesLUA(lua_State* L);

private:
    long long Save(bool account, std::uint32_t id, RequestInfos request, unsigned int& second);
    unsigned int DoSave(bool account, std::uint32_t id, const RequestInfos& request);

    std::list<RequestInfos> avatarSaveQueue;
    std::list<RequestInfos> accountSaveQueue;
};

} // namespace OnlineFramework
