/*
 * Turns a reply code into readable text by using it as the index into a constant table.
 */
#include "library/dev/src/avatar/ReplyCodeName.h"

namespace Avatar {

const char* ReplyCodeName(unsigned int code)
{
    // The position is the code: 0 gives "Succeeded", 5 "Name already used" and 31, the last, "Not
    // Enough Money". Inserting or removing an entry in the middle would shift the text of each
    // code after it.
    static const char* const names[] = {
        "Succeeded",
        "Unknown command",
        "Unspecified error on server side",
        "A server resource is unavailable / missing",
        "Avatar not found on db",
        "Name already used",
        "The name breaks the agreement rules",
        "Too many avatars for this account",
        "Tried to access or use an unauthorized resource",
        "Request performed for an avatar in local mode",
        "Invalid avatar type",
        "Message contains bad infos",
        "Error received from server java",
        "Timeout on server java request",
        "Connection not identified",
        "Server Timeout",
        "Account Does Not Own Avatar",
        "Service Problem",
        "Name Already Exists",
        "Invalid ActivityCode",
        "ProgressionDomain Does Not Exist",
        "Invalid Faction",
        "Activity Not Found",
        "AvatarName Is Empty",
        "AvatarName Registration Failed",
        "AvatarName Too Short",
        "AvatarName Too Long",
        "AvatarName Has Invalid Characters",
        "AvatarName Contains BadWord",
        "AvatarName Already Exists",
        "AvatarName Has Invalid Format",
        "Not Enough Money",
    };
    // The bound is computed from the table, 32 entries now, so it follows an appended text. The
    // code is unsigned, so one comparison covers the whole range.
    return code < sizeof names / sizeof names[0] ? names[code] : "Unknown error";
}

} // namespace Avatar
