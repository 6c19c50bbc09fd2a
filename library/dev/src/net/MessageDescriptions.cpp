/*
 * Keeps one process-wide table that gives a readable text for a one-byte message type. The first
 * call of GetInstance builds the table, passes the built-in rows through Add and registers the
 * clearing at exit; a constant at namespace scope makes that call before main. Rows with the same
 * type are joined into one text, so a type can name several messages. Readers take the mutex
 * shared and writers take it exclusively, and texts are handed out as copies, so no caller refers
 * to a stored text once the lock is gone.
 */
#include "library/dev/src/net/MessageDescriptions.h"

#include <cstdlib>
#include <mutex>

namespace NET {

namespace {

// A plain aggregate of a number and a pointer to a literal, so the array below is constant data,
// ready before any dynamic initialisation runs. GetInstance depends on this, as it can be called
// while static objects are still being set up. A member with a constructor that has to run at
// start-up would break it.
struct Row
{
    // Need not be unique among the rows. The text beside it must not be null, since Add receives a
    // std::string built from it.
    std::uint8_t type;
    const char* text;
};

// In insertion order; a type met again gets its next text appended. Blocks
// of one service tag are separated by a blank line.
const Row kBuiltInRows[] = {
        {187, "[AVA] AddFriend"},
        {76, "[AVA] AvatarOffline"},
        {126, "[AVA] ChangeHair"},
        {127, "[AVA] ChangeHead"},
        {42, "[AVA] InitAvatar"},
        {82, "[AVA] RemoveAvatar"},
        {223, "[AVA] ResetTalentsTree"},
        {167, "[AVA] Update Cache Server"},
        {232, "[AVA] Block"},
        {230, "[AVA] Unblock"},
        {225, "[AVA] Subscribe Activity"},
        {226, "[AVA] Unsubscribe Activity"},

        {40, "[BroadCast Server] RegisterBroadcastServer"},
        {41, "[BroadCast Server] UnregisterBroadcastServer"},

        {66, "[FRI] AddFriendInDB"},
        {30, "[FRI] AddFriendInCache"},
        {31, "[FRI] RemoveFriendFromCache"},

        {192, "[Hole Punching Server] Add client on hole punching server"},
        {194, "[Hole Punching Server] Ask list of all hole punchable clients"},
        {193, "[Hole Punching Server] Connect via hole punching to another client"},
        {195, "[Hole Punching Server] Listening confirmation for hole punching"},

        {108, "[Login] ChallengeRequest"},
        {112, "[Login] LoginRequest"},
        {117, "[Login] RequestLogin with challenge"},
        {19, "[Login] TicketLogin"},
        {116, "[Login] SuccessfulLogin"},
        {203, "[Login] Update Avatar List"},

        {78, "[MEW] AllChatCommand"},
        {96, "[MEW] Channel Command"},
        {114, "[MEW] LoudSpeaker Command"},
        {97, "[MEW] Chat Activity Command"},

        {203, "[NetDiagnostic] Connect back command"},

        {124, "[Calvane] Set Battle Team Infos"},
        {223, "[Calvane] Set Def files version Infos"},

        {66, "[SS] GetNbUsers|NbUsers"},

        {46, "[Sport] Force Local Avatar Informations"},
        {210, "[Sport] Avatar and inventory characteristics"},
        {211, "[Sport] Avatar and inventory received"},
        {209, "[Sport] Sport server initialization failed"},
        {218, "[Sport] Learn for aftermatch"},
        {89, "[Sport] Player Ready for game"},
        {39, "[Sport] Spectator Enter Sport"},

        {100, "[Training] Training End"},
        {101, "[Training] Training Request Results"},
        {105, "[Training] Training Rest"},

        {234, "[ZoneManagement] ChangeZoneCommand"},
        {252, "[ZoneManagement] Instance request shut down"},
        {239, "[ZoneManagement] Spawn Ok"},
        {228, "[ZoneManagement] ZoneServer Change Instance"},
        {47, "[ZoneManagement] ZoneServer Exit Extended Zone"},
        {227, "[ZoneManagement] ZoneServer Internal ExitACK"},
        {231, "[ZoneManagement] ZoneServer Multicast Instance Discovery Reply"},
        {229, "[ZoneManagement] ZoneServer Zone Full Error"},
        {232, "[ZoneManagement] Set Visibilty"},
        {233, "[ZoneManagement] ZoneServer Internal Exit Zone"},

        {82, "[ZoneInstance] Eat in Plane "},
        {83, "[ZoneInstance] Relax in Plane"},

        {140, "[GS] CancelFind"},
        {137, "[GS] ChangeTeam"},
        {129, "[GS] Connect"},
        {130, "[GS] CreateGame"},
        {136, "[GS] Disconnect"},
        {131, "[GS] JoinGame"},
        {162, "[GS] JoinTicketCommand"},
        {142, "[GS] JoinTournament"},
        {153, "[GS] ReJoinTournament"},
        {155, "[GS] KickAvatarResult"},
        {138, "[GS] KickPlayer"},
        {133, "[GS] LeaveGame"},
        {156, "[GS] MoveAvatarsResult"},
        {134, "[GS] PlayerReady"},
        {143, "[GS] ReturnedFromGame"},
        {94, "[GS] SportServerGameOptions"},
        {122, "[GS] SportServerListening"},
        {119, "[GS] SportServerMatchStatusCommand"},
        {123, "[GS] SportServerReady"},
        {135, "[GS] StartGame"},
        {132, "[GS] SubscribeFriendlyGamesList"},
        {95, "[GS] MainGameInformation"},
        {115, "[GS] UpdateGameList"},
        {63, "[GS] CancelDetailedSubscription"},
        {234, "[GS] Create Tournament Test"},
        {16, "[GS] Search Game"},
        {17, "[GS] Cancel Search"},
        {18, "[GS] Update GameOptions"},
        {165, "[GS] Cancel Reservation"},
        {65, "[GS] SubscribeTopGames"},
        {66, "[GS] SubscribeTopPlayers"},
        {69, "[GS] SubscribeMonitoredPlayers"},
        {67, "[GS] SubscribeGWPlayer"},
        {68, "[GS] GetGWConfiguration"},

        {48, "P2P Connect"},
        {55, "P2P addDiffusionList"},

        {49, "[NotifClient] Connect"},
        {51, "[NotifClient] Notification or Ask"},

        {80, "[JavaNET] Send Message to proxy"},

        {114, "[Version] Server Versions"},

        {9, "[ZM] Flight Informations"},
        {14, "[ZM] Flight finished"},
        {11, "[ZM] Flight starting"},
        {209, "[ZM] Plane Reply"},

        {93, "[ACH] Achievement"},

        {107, "[AVA] AvatarList"},
        {22, "[AVA] ChangeLook"},
        {67, "[AVA] CreateAvatar"},
        {80, "[AVA] Experience"},
        {144, "[AVA] Experience Failed"},
        {70, "[AVA] FillAttributes"},
        {254, "[AVA] GetAvatarActivity"},
        {79, "[AVA] Reply"},
        {23, "[AVA] SetCharacteristics"},
        {121, "[AVA] StatisticsRequest"},
        {129, "[AVA] Avatar Updated"},
        {233, "[AVA] BlockedList"},
        {31, "[AVA] Block Reply"},
        {40, "[AVA] Unblock Reply"},
        {231, "[AVA] Activities Statistics"},
        {123, "[AVA] SetAvatarNationality"},

        {38, "[Clock Server] ClockSyncRequest"},

        {43, "[Club] Notification Avatar Kicked"},
        {44, "[Club] Notification Avatar Left"},
        {45, "[Club] Notification Avatar Status Changed"},
        {61, "[Club] Notification Info Changed"},

        {140, "[Group] Club ServicePoints Updated"},

        {26, "[FRI] GetFriendList"},
        {37, "[FRI] Reply"},

        {165, "[GS] Reply"},
        {166, "[GS] Get Selected TeamId"},

        {240, "[Group] Club Creation Info"},
        {243, "[Group] Clubs"},
        {224, "[Group] Event Group Begin Search"},
        {226, "[Group] Event Group Cancel Search"},
        {247, "[Group] Event Group Disband"},
        {253, "[Group] Event Group Join Game"},
        {244, "[Group] Event Join Group"},
        {245, "[Group] Event Leave Group"},
        {246, "[Group] Group List"},
        {241, "[Group] Id"},
        {242, "[Group] Reply"},
        {89, "[Group] Avatar Cache Updated"},
        {84, "[Group] TG Invitation"},
        {87, "[Group] TG Invitation Cancelled"},
        {190, "[Group] TG Invitation Declined"},
        {86, "[Group] TG Invitation Timeout"},
        {218, "[Group] TG Club Info"},
        {193, "[Group] TG Tournament Invitation"},
        {138, "[Group] TG Game Invitation"},
        {112, "[Group] TG Notification"},
        {131, "[Group] TG Busy"},
        {142, "[Group] Club member connect"},
        {143, "[Group] Club member disconnect"},

        {197, "[Hole Punching Client] Ask client to listen on specific port (for hole punching reason)"},
        {198, "[Hole Punching Client] Confirmation of listening received"},
        {199, "[Hole Punching Client] HolePunching UDP Syn/Ack message"},
        {196, "[Hole Punching Client] List of all Hole punchable clients"},

        {118, "[Inventory] CountItem"},
        {6, "[Inventory] GetActiveVehicle"},
        {71, "[Inventory] GetEquippedItemsByEquipmentId"},
        {63, "[Inventory] GetEquippedItemsByAvatar"},
        {75, "[Inventory] GetVehicles"},
        {74, "[Inventory] InventoryError"},
        {77, "[Inventory] Item"},

        {12, "[Login] Authentification Reply"},
        {173, "[Login] Event Put Into Jail"},
        {174, "[Login] Event Remove From Jail"},
        {113, "[Login] LoginReply"},
        {13, "[Login] Matrix Informations"},
        {111, "[Login] SendChallengeToClient"},
        {30, "[Login] OnHoldCommand"},

        {99, "[MEW] Chat Command"},
        {8, "[MEW] Close Private Chat Command"},
        {110, "[MEW] Error Command"},
        {103, "[MEW] ReplyCommand"},
        {234, "[MEW] GM Announce"},

        {204, "[NET] Inactivity Probe"},
        {205, "[NET] Inactivity Probe Response"},
        {64, "[NET] NET Ack command"},
        {62, "[NET] NET forward address command"},
        {90, "[NET] ServerDiscNotif"},
        {206, "[NET] Service Lag Estimation"},
        {207, "[NET] Service Lag Response"},

        {59, "[NOT] Add GM Banner"},
        {34, "[NOT] AddAvatarInBlackList"},
        {214, "[NOT] Answer"},
        {189, "[NOT] GM Banner List"},
        {60, "[NOT] GM Pop-Up"},
        {168, "[NOT] GetAvatarId"},
        {32, "[NOT] GetBlackList"},
        {213, "[NOT] Notification"},
        {216, "[NOT] NotificationList"},
        {171, "[NOT] Remove GM Banner"},
        {36, "[NOT] RemoveAvatarFromBlackList"},
        {215, "[NOT] Reply"},
        {109, "[NOT] Teleport"},
        {125, "[NOT] World Record"},
        {66, "[NOT] Buff Notification"},
        {116, "[NOT] Health Updated Notify"},
        {117, "[NOT] Content Activated Notify"},

        {18, "[NPCServer] NPC Combo Quests"},
        {20, "[NPCServer] NPC Pool Available"},
        {19, "[NPCServer] NPC Pool prerequises"},
        {27, "[NPCServer] NPC Pools prerequises"},
        {170, "[NPCServer] NPC Prerequisites Completed"},
        {46, "[NPCServer] NPC Quest"},
        {57, "[NPCServer] NPC Quests By Pool"},
        {35, "[NPCServer] NPC Server Error Event"},
        {201, "[NPCServer] NPC Server Mission States Reply"},
        {91, "[NPCServer] NPC Server Reply"},
        {92, "[NPCServer] NPCReplyMissionStates"},

        {7, "[NetDiagnostic] Get external ip command"},

        {1, "[Session]AvatarChange"},

        {33, "[Sport] Game Ends"},
        {21, "[Sport] Game Results"},
        {83, "[Sport] Game Starts"},
        {212, "[Sport] Game Statistics received"},
        {220, "[Sport] HighScoreInsertedCommand"},
        {16, "[Sport] KeepAliveCommand"},
        {130, "[Sport] StopKeepAliveCommand"},
        {69, "[Sport] Player Enter Sport"},
        {217, "[Sport] Ranking and attributes for aftermatch"},
        {17, "[Sport] Ready For Trial"},
        {65, "[Sport] Sport Action Command"},
        {58, "[Sport] Sport Starting Status"},
        {208, "[Sport] Sport Trick"},
        {128, "[Sport] Sport ingame status"},
        {219, "[Sport] SportExitCommand"},
        {24, "[Sport] Start Trial"},
        {25, "[Sport] Trial Is Over"},

        {97, "[Training] Player Enter Training"},
        {104, "[Training] Training Machines"},
        {102, "[Training] Training Results"},
        {106, "[Training] Training Sequence"},
        {98, "[Training] Training Start"},

        {255, "[ZoneManagement] BCT registered"},
        {251, "[ZoneManagement] Change Item"},
        {221, "[ZoneManagement] ChangeDataCommand"},
        {222, "[ZoneManagement] ChangeStringDataCommand"},
        {238, "[ZoneManagement] EmoteCommand"},
        {248, "[ZoneManagement] Enter Training Machine"},
        {249, "[ZoneManagement] Exit Training Machine"},
        {185, "[ZoneManagement] Instance ServiceId request"},
        {186, "[ZoneManagement] Instance's Avatar Position request"},
        {235, "[ZoneManagement] ZoneInstance Ready"},
        {232, "[ZoneManagement] ZoneServer Error ZoneInstance Full"},
        {88, "[ZoneManagement] ZoneServer Exit"},
        {28, "[ZoneManagement] ZoneServer Join Club Event"},
        {29, "[ZoneManagement] ZoneServer Leave Club Event"},
        {237, "[ZoneManagement] ZoneServer Move"},
        {230, "[ZoneManagement] ZoneServer Multicast Instance Discovery"},
        {225, "[ZoneManagement] ZoneServer Spawn"},
        {236, "[ZoneManagement] ZoneServer Spawn ACK"},
        {172, "[ZoneManagement] ZoneServer Spawn Forbidden"},
        {250, "[ZoneManagement] ZoneServer Spawn Reply"},

        {157, "[GS] AvatarInformation"},
        {154, "[GS] Connected"},
        {145, "[GS] CreateGameResult"},
        {148, "[GS] GameList"},
        {146, "[GS] GameReady"},
        {139, "[GS] InstantMatch"},
        {147, "[GS] JoinGameResult"},
        {158, "[GS] JoinTournamentResult"},
        {153, "[GS] Kicked"},
        {161, "[GS] MatchingTicket"},
        {159, "[GS] MoveToGame"},
        {160, "[GS] MoveToTournament"},
        {152, "[GS] NbUsers"},
        {4, "[GS] SportServerAvatarExit"},
        {3, "[GS] SportServerKill"},
        {2, "[GS] SportServerMatchResult"},
        {5, "[GS] SportServerMatchResultHandled"},
        {151, "[GS] StartGameResult"},
        {163, "[GS] TournamentEnded"},
        {149, "[GS] UpdateGameList"},
        {164, "[GS] UpdateTournamentStatusCommand"},
        {150, "[GS] UpdateWaitingRoom"},
        {120, "[GS] GameMainInfoUpdated"},
        {169, "[GS] GamesListUpdated"},
        {175, "[GS] GameAdvancedInfoUpdated"},
        {73, "[GS] GameCountQuery/Reply"},
        {41, "[GS] Monitoring Reply"},
        {42, "[GS] GameWatch Configuration"},
        {39, "[GS] GameWatch Event player Join"},
        {48, "[GS] GameWatch Event player Leave"},
        {49, "[GS] GameWatch Event Game Open"},
        {51, "[GS] GameWatch Event Game Close"},
        {228, "[GS] Search Reply"},
        {229, "[GS] No Result"},
        {187, "[GS] Search Info Updated"},
        {105, "[GS] Event GameOptions Updated"},
        {192, "[GS] Search Abort"},
        {127, "[GS] Search Cancel"},
        {239, "[GS] Enter Arenex"},
        {227, "[GS] Leave Arenex"},

        {180, "[Vehicle] CarLoginCommand"},
        {182, "[Vehicle] CarReadyCommand"},
        {176, "[Vehicle] LuaMessageCommand"},
        {177, "[Vehicle] LuaMessageCommandDictionary"},
        {179, "[Vehicle] MessageCommandInput"},
        {178, "[Vehicle] MessageCommandResynch"},
        {181, "[Vehicle] NewCarCommand"},
        {184, "[Vehicle] PositionResynch"},
        {183, "[Vehicle] gameInfoCommand"},

        {72, "[Location] Get"},
        {68, "[Location] Detele"},
        {85, "[Location] Add/Update"},

        {56, "P2P connect"},
        {188, "P2P connectack"},
        {54, "P2P connectok"},
        {200, "P2P diffusion list state"},
        {191, "P2P keep alive"},

        {52, "[NotifClient] Answer"},
        {53, "[NotifClient] Ask notification list"},
        {50, "[NotifClient] Disconnect"},

        {96, "[JavaNet] JavaNETProxy reply"},
        {141, "[JavaNet] JavaNETProxy error"},

        {113, "[Login] SetAvatar"},
        {161, "[Login] LogoutRequest"},

        {235, "[AVA] FriendList"},
        {234, "[AVA] UpdateTalentTree"},
        {65, "[AVA] AvatarActivity"},
        {231, "[AVA] RankingPointsUpdate"},

        {230, "StartLoadMessage"},

        {68, "[AVA] DeleteAvatar"},

        {85, "[MEW] Open Private Chat Command"},

        {202, "Network Info command"},

        {78, "[EXC] Exchange"},
        {76, "[EXC] Exchange Failed"},
        {81, "[EXC] Ack"},
        {82, "[EXC] Set Money"},
        {94, "[EXC] Add Items"},
        {133, "[EXC] Remove Items"},
        {100, "[EXC] Accept"},
        {101, "[EXC] Finished"},
        {108, "[EXC] Request Succeeded"},
        {55, "[EXC] Cancel"},
        {47, "[EXC] Set Item"},
};

// Takes the table as a parameter instead of asking GetInstance for it: the first fill runs inside
// the initialiser of GetInstance's own static, and a nested call there would enter an
// initialisation that is still under way, which is undefined behaviour.
void AddBuiltInRows(MessageDescriptions& table)
{
    // The order of the rows decides the order within a joined text. The four rows of type 66
    // become "[FRI] AddFriendInDB, [SS] GetNbUsers|NbUsers, [GS] SubscribeTopPlayers, [NOT] Buff
    // Notification". Each row is an Add with a lock of its own, so when a table already in use is
    // filled, other threads can read it between two rows.
    for (const Row& row : kBuiltInRows)
        table.Add(row.type, row.text);
}

// A free function without parameters, as std::atexit requires, so it has to fetch the table
// through GetInstance. The static there is set by the time this runs, so the call returns the
// existing table and does not build a second one.
void ClearAtExit()
{
    MessageDescriptions::GetInstance().Clear();
}

// The table exists, filled, before main runs: static initialisation is still
// single-threaded.
const bool kBuiltBeforeMain = (MessageDescriptions::GetInstance(), true);

} // namespace

// The language runs the initialiser of a local static once and makes other threads that arrive
// meanwhile wait for it, so no lock is needed here. The reference returned stays valid until the
// process ends, even after the texts are cleared.
MessageDescriptions& MessageDescriptions::GetInstance()
{
    // Never destroyed: threads still logging at exit find an empty table.
    static MessageDescriptions* const instance = [] {
        auto* const table = new MessageDescriptions();
        // Done before the pointer is returned, so the first caller already finds the built-in
        // texts. Add locks the table's mutex for each row, which nobody else can hold yet.
        AddBuiltInRows(*table);
        // Sits inside the one-time initialiser so that the handler is registered once, however
        // often GetInstance is called. Should the registration fail, the texts merely stay in
        // memory until the process ends.
        std::atexit(ClearAtExit);
        return table;
    }();
    return *instance;
}

MessageDescriptions::MessageDescriptions()
{
    // A starting size and not a limit: the container grows as more types are added. It spares some
    // of the regrowth while the built-in rows go in.
    texts.reserve(100);
}

// Returns false and leaves `out` untouched when the type has no text, so a caller can preset a
// default of its own. On success the previous content of `out` is replaced.
bool MessageDescriptions::Lookup(std::uint8_t type, std::string& out) const
{
    std::shared_lock<std::shared_mutex> lock(mutex);
    // The keys are stored as char, so the type is cast here just as Add casts it. Where char is
    // signed, type 187 is looked up as -69; a lookup and an insertion that cast differently would
    // miss each other for types from 128 up.
    const auto found = texts.find(static_cast<char>(type));
    if (found == texts.end())
        return false;
    // Copied while the shared lock is held. Handing out a reference would let a later Add or Clear
    // change or free the text while the caller reads it.
    out = found->second;
    return true;
}

// Gives a text in every case, so it can go straight into a message. A type without a row, such as
// 10 among the built-in ones, gives "Unknown description", and so does every type after Clear. A
// caller that has to tell the two cases apart uses Lookup.
std::string MessageDescriptions::Describe(std::uint8_t type) const
{
    std::string text;
    return Lookup(type, text) ? text : std::string("Unknown description");
}

// Adding to a known type never replaces its text; the new one goes after a comma and a space.
// Nothing checks for repeats, so adding "A" twice for one type gives "A, A".
void MessageDescriptions::Add(std::uint8_t type, const std::string& text)
{
    // Held across the insertion and both appends, so a reader sees the text either as it was or
    // fully extended, never with a trailing comma.
    std::unique_lock<std::shared_mutex> lock(mutex);
    // One search serves both cases: emplace either inserts the text or leaves the existing entry
    // alone and returns an iterator to it, which the appends below then use.
    const auto inserted = texts.emplace(static_cast<char>(type), text);
    if (!inserted.second) {
        inserted.first->second += ", ";
        inserted.first->second += text;
    }
}

// Counts distinct types, not rows: the four built-in rows of type 66 count as one. The number can
// be out of date as soon as the lock is released if another thread adds or clears.
std::size_t MessageDescriptions::CountTypes() const
{
    std::shared_lock<std::shared_mutex> lock(mutex);
    return texts.size();
}

// Returns a snapshot in ascending order of type, which later changes to the table do not affect.
// The whole copy is made under the shared lock, so writers wait for it while other readers can go
// on.
std::map<std::uint8_t, std::string> MessageDescriptions::GetAll() const
{
    std::shared_lock<std::shared_mutex> lock(mutex);
    // Keyed by the unsigned type, so a key stored as -69 comes back as 187 and sorts after 127 and
    // not before 0. Distinct char values give distinct unsigned ones, so no entry is lost in the
    // conversion.
    std::map<std::uint8_t, std::string> all;
    for (const auto& entry : texts)
        all.emplace(static_cast<std::uint8_t>(entry.first), entry.second);
    return all;
}

// Removes the texts but leaves the table usable: lookups then find nothing, and Add starts each
// type afresh. The exclusive lock waits for readers that are still copying a text.
void MessageDescriptions::Clear()
{
    std::unique_lock<std::shared_mutex> lock(mutex);
    texts.clear();
}

// Can be called from static initialisers too, since GetInstance builds and fills the table on
// demand. The text therefore goes after the built-in ones of the same type.
void AddMessageDescription(std::uint8_t type, const std::string& text)
{
    MessageDescriptions::GetInstance().Add(type, text);
}

// Passes the built-in rows through Add once more. After Clear this restores their texts; on a
// table that still holds them, each text is appended to its type again, so type 93 would read
// "[ACH] Achievement, [ACH] Achievement".
void FillMessageDescriptions()
{
    AddBuiltInRows(MessageDescriptions::GetInstance());
}

} // namespace NET
