// Writes the back-end service proxies from the table of calls:
//   javanet-proxygen <table> <output folder>
// one <Stem>Service.h and .cpp a service of the table; a file whose text is
// unchanged is not touched, so nothing is rebuilt for nothing.
//
// The table, one statement a line ("#" starts a comment, "|" separates columns):
//   service <Stem> <CODE> [callbacks] [collected]
//   enum <Name> | <Enumerator> <value>; ...             (enumerators optional)
//   record <Name> | <type> <field>; ...
//   form <Name> | <type> <field>; ...                  (members shared by distinct records)
//   record <Name> = <Form> or = <Stem>.<Form>          (a type of its own over one form's reader)
//   opaque <Name>                                      (fields not known yet: read as an error)
//   call <id> | <Name> | <version or empty> | <type> <field>; ... | <result type> | <handler>
// Types: S8 U8 S16 U16 S32 U32 S64 U64 float double boolean string,
// sequence<T>, set<T>, map<K,V>, and the enums and records declared above in
// the same service. An empty result column passes the correlator only; an
// empty handler column is <Name><id>Handler. A service marked "callbacks"
// also gets <Stem>ServiceCallbacks: the callback-style client's reply
// operations and call methods (three callbacks a call in place of a listener).
// The sequences, sets and maps of a service marked "collected" take their
// storage from the collector (SYS::GcAllocator).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns a table of calls into C++ proxy sources in two stages. Parse reads the text line by line
// into Service records, with one Generator per service as a type checker while the declared names
// build up; a bad statement throws Failure, which main prints behind the table's path. main then
// makes a fresh Generator for each parsed service, fills its name sets and passes the texts it
// returns to WriteIfChanged. Types keep their table spelling until CppType translates them, so the
// name sets must be filled before the text methods run.
struct Failure
{
    std::string text;
};

struct Field
{
    // Table spelling, for example "map<S32, string>", not C++: ByValue, IsEnum and ForeignStems
    // test this spelling, and CppType translates it when text is written.
    std::string type;
    std::string name;
};

struct EnumDecl
{
    std::string name;
    // Enumerator name and value, both as text. Parse checks that the value reads as a whole
    // decimal number, and Header then copies the text unchanged.
    std::vector<std::pair<std::string, std::string>> values;
};

// A record has one of four shapes, which Header tests in this order: opaque, form, made of a form
// ("of" is not empty), or plain with fields of its own. Parse sets at most one of the three marks,
// so the order of the tests does not change the result.
struct RecordDecl
{
    std::string name;
    std::vector<Field> fields;
    bool opaque = false;
    // A form: written as a template that records are made of.
    bool form = false;
    // A record made of a form: the form's name, <Stem>.<Form> for another service's.
    std::string of;
    // Kept for errors found after the statement was read, such as a form of another service that
    // the last pass of Parse cannot find.
    int line = 0;
};

struct CallDecl
{
    int id = 0;
    std::string name;
    // Set by the word "empty" in the version column: the request is queued without a body and gets
    // no Request struct. A call with a version but no fields differs, since its body still carries
    // the version.
    bool empty = false;
    unsigned long version = 0;
    std::vector<Field> fields;
    // Table spelling of the reply's type. An empty string selects EmptyReplyHandler and drops the
    // result argument from the listener operation and its override.
    std::string result;
    std::string handler;
    int line = 0;
};

// Enums and records stay in table order and Header writes them so, enums first, which puts a
// type's definition ahead of the records that hold it by value. The calls are in id order once
// Parse has returned.
struct Service
{
    std::string stem;
    std::string code;
    bool callbacks = false;
    bool collected = false;
    std::vector<EnumDecl> enums;
    std::vector<RecordDecl> records;
    std::vector<CallDecl> calls;
};

// Carriage returns count as blanks, so a table with CRLF line ends reads the same as one with LF.
// Text of blanks alone gives an empty string.
std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Separators inside angle brackets do not split, so "S32,map<S32,string>" cut at ',' gives two
// parts, "S32" and "map<S32,string>". The result has at least one part: empty text gives one empty
// part, and a trailing separator adds an empty last part, which ParseFields and the enumerator
// loop reject.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    int depth = 0;
    for (const char c : text) {
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        if (c == separator && depth == 0) {
            parts.push_back(Trim(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(Trim(part));
    return parts;
}

// Table names end up as C++ names, so they must have the form of one; empty text fails. The casts
// to unsigned char are needed because the character tests are undefined for negative values, which
// a plain char may hold.
bool IsIdentifier(const std::string& text)
{
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The table's basic types and their C++ spelling. ByValue also relies on membership here: an entry
// added to this map is passed by value in the proxy's methods unless ByValue excludes it, as it
// does "string".
const std::map<std::string, std::string>& Primitives()
{
    static const std::map<std::string, std::string> types = {
        {"S8", "std::int8_t"},   {"U8", "std::uint8_t"},   {"S16", "std::int16_t"}, {"U16", "std::uint16_t"},
        {"S32", "std::int32_t"}, {"U32", "std::uint32_t"}, {"S64", "std::int64_t"}, {"U64", "std::uint64_t"},
        {"float", "float"},      {"double", "double"},     {"boolean", "bool"},     {"string", "std::string"},
    };
    return types;
}

// Holds a reference to the service, which must outlive it. The same class serves twice: Parse
// calls CppType and Declare to check names as they appear, and main calls the text methods on a
// service that is complete.
class Generator
{
public:
    explicit Generator(const Service& service_)
        : service(service_)
    {
    }

    // The C++ type of a table type; throws on an unknown one.
    std::string CppType(const std::string& type, int line) const
    {
        const auto primitive = Primitives().find(type);
        if (primitive != Primitives().end())
            return primitive->second;
        // The first '<' and the final '>' enclose the outermost container, and the inner text goes
        // through CppType again. So "sequence<map<S32,string>>" takes "map<S32,string>" as its
        // element and becomes std::vector<std::map<std::int32_t, std::string>>. An unknown
        // container name falls through to the error at the end.
        const std::size_t open = type.find('<');
        if (open != std::string::npos && type.back() == '>') {
            const std::string kind = Trim(type.substr(0, open));
            const std::string inner = type.substr(open + 1, type.size() - open - 2);
            if (kind == "sequence") {
                const std::string element = CppType(Trim(inner), line);
                return "std::vector<" + element + Allocator(element) + ">";
            }
            if (kind == "set") {
                const std::string element = CppType(Trim(inner), line);
                // The allocator is the third template argument of std::set, so a collected service
                // must spell out the comparator as well: "set<S32>" becomes std::set<std::int32_t,
                // std::less<std::int32_t>, SYS::GcAllocator<std::int32_t>>. Without "collected"
                // both arguments are left to their defaults.
                return "std::set<" + element + (service.collected ? ", std::less<" + element + ">" : "") +
                       Allocator(element) + ">";
            }
            if (kind == "map") {
                // Split ignores commas within nested brackets, so a key or value may itself be a
                // container. Anything other than two parts leaves this branch and ends as an
                // unknown type.
                const std::vector<std::string> parts = Split(inner, ',');
                if (parts.size() == 2) {
                    const std::string key = CppType(parts[0], line);
                    const std::string mapped = CppType(parts[1], line);
                    // A map's allocator must be for its value type, a pair with a const key, and
                    // not for the mapped type alone.
                    return "std::map<" + key + ", " + mapped +
                           (service.collected ? ", std::less<" + key + ">" : "") +
                           Allocator("std::pair<const " + key + ", " + mapped + ">") + ">";
                }
            }
        }
        // During Parse this set holds just the names declared so far, so a type has to be declared
        // above its first use. In main it holds the whole service.
        if (known.count(type))
            return type;
        if (forms.count(type))
            throw Failure{"line " + std::to_string(line) + ": [" + type + "] is a form: make a record of it"};
        // <Stem>.<Record>: a record of another service of the table, one class for both.
        const std::size_t dot = type.find('.');
        // Judged by its form alone, an identifier on both sides of the first dot, because the
        // other service may come further down the table. ForeignStems finds the same names and
        // Header adds the includes they need.
        if (dot != std::string::npos && IsIdentifier(type.substr(0, dot)) && IsIdentifier(type.substr(dot + 1)))
            return "JavaNET::" + type.substr(0, dot) + "Service::" + type.substr(dot + 1);
        throw Failure{"line " + std::to_string(line) + ": unknown type [" + type + "]"};
    }

    // The allocator argument of a container of the service, with its comma.
    std::string Allocator(const std::string& element) const
    {
        return service.collected ? ", SYS::GcAllocator<" + element + ">" : std::string();
    }

    // Enums, records and opaque types share one set, so no two of them in a service may have the
    // same name. The name becomes usable as a type from this call on, which makes the moment of
    // the call matter to Parse.
    void Declare(const std::string& name, int line)
    {
        if (!IsIdentifier(name) || !known.insert(name).second)
            throw Failure{"line " + std::to_string(line) + ": bad or repeated name [" + name + "]"};
    }

    // Takes the table spelling. Strings, containers and records go by const reference; enums are
    // not covered here, so Parameters asks IsEnum as well.
    static bool ByValue(const std::string& type)
    {
        return type != "string" && Primitives().count(type) != 0;
    }

    // Knows the enums of this service alone. One named as <Stem>.<Name> is therefore passed by
    // const reference in the proxy's methods.
    bool IsEnum(const std::string& type) const
    {
        return std::any_of(service.enums.begin(), service.enums.end(),
                           [&](const EnumDecl& e) { return e.name == type; });
    }

    // The order of the parts is fixed by C++: enums, their serializer forms, records, request
    // structs, the listener, the reply handlers that take pointers to the listener's members, and
    // last the proxy class.
    std::string Header() const
    {
        std::ostringstream out;
        const std::string ns = service.stem + "Service";
        const std::string listener = ns + "ResponseHandler";
        out << "#pragma once\n\n"
            << "// Written by the proxy generator from the table of calls: change the table, not this file.\n\n"
            << "#include <cstdint>\n#include <map>\n#include <set>\n#include <string>\n#include <vector>\n\n"
            << "#include \"library/dev/src/javanet/Client.h\"\n#include \"library/dev/src/javanet/ReplyHandler.h\"\n"
            << "#include \"library/dev/src/javanet/ResponseHandler.h\"\n"
            << "#include \"library/dev/src/net/MessageHandler.h\"\n#include \"library/dev/src/net/Serializer.h\"\n";
        if (service.collected)
            out << "#include \"library/dev/src/sys/GcAllocator.h\"\n";
        out << "\n";
        for (const std::string& stem : ForeignStems())
            out << "#include \"javanet/" << stem << "Service.h\"\n\n";
        out << "class ACE_Reactor;\n\nnamespace JavaNET {\n\nclass RequestManager;\n\nnamespace " << ns
            << " {\n\n";
        for (const EnumDecl& e : service.enums) {
            out << "enum class " << e.name << " : std::int32_t\n{\n";
            for (const auto& value : e.values)
                out << "    " << value.first << " = " << value.second << ",\n";
            out << "};\n\n";
        }
        // The specialisations belong to NET::Serializer, so the service's namespace is closed for
        // them and reopened afterwards. They must come before the records, because a template has
        // to be specialised before a use would instantiate its general version.
        if (!service.enums.empty()) {
            // Enumerations travel as S32, alone or inside containers.
            out << "} // namespace " << ns << "\n} // namespace JavaNET\n\n"
                << "namespace NET {\nnamespace Serializer {\n\n";
            for (const EnumDecl& e : service.enums) {
                const std::string full = "JavaNET::" + ns + "::" + e.name;
                out << "template <>\nstruct Form<" << full << ">\n{\n"
                    << "    static void Write(const " << full
                    << "& value, OArchive& ar) { WriteS32(static_cast<std::int32_t>(value), ar); }\n"
                    << "    static void Read(" << full << "& value, IArchive& ar) { JavaNET::ReadEnum(value, ar); }\n"
                    << "};\n\n"
                    << "template <>\nstruct Form<std::vector<" << full << ">>\n{\n"
                    << "    static void Write(const std::vector<" << full
                    << ">& value, OArchive& ar) { WriteVector(value, ar); }\n"
                    << "    static void Read(std::vector<" << full
                    << ">& value, IArchive& ar) { JavaNET::ReadEnumSequence(value, ar); }\n};\n\n";
            }
            out << "} // namespace Serializer\n} // namespace NET\n\nnamespace JavaNET {\nnamespace " << ns
                << " {\n\n";
        }
        // A record made of a form becomes an empty struct over the form with itself as argument:
        // "record Spot = Pair" gives struct Spot : Pair<Spot>. Two records of one form thus share
        // its members and reader but stay different types, so they can be told apart in overloads
        // and templates.
        for (const RecordDecl& r : service.records) {
            if (r.opaque)
                Opaque(out, r.name);
            else if (r.form)
                Form(out, r);
            else if (!r.of.empty())
                out << "struct " << r.name << " : " << FormType(r.of) << "<" << r.name << ">\n{\n};\n\n";
            else
                Record(out, r.name, r.fields, 0);
        }
        for (const CallDecl& c : service.calls) {
            if (c.empty)
                continue;
            // The request struct takes the fields through the same Record method as the table's
            // records, so its field order is the order in which the body is written. Its name is
            // the call's name with "Request" added.
            Record(out, c.name + "Request", c.fields, c.line);
            out << "// The body of " << c.name << ": version " << c.version << ", then the fields.\n"
                << "void Write" << c.name << "Request(const " << c.name << "Request& request, NET::Data& body);\n\n";
        }
        out << "// The replies of the service's calls, in command order; each does nothing by default.\n"
            << "class " << listener << " : public virtual ResponseHandler\n{\npublic:\n";
        // These are declared before the handler classes below, whose template arguments are
        // pointers to them. The empty bodies come from Source, which lets a listener override just
        // the replies it wants.
        for (const CallDecl& c : service.calls) {
            out << "    virtual void " << c.name << "(unsigned int correlator";
            if (!c.result.empty())
                out << ", const " << CppType(c.result, c.line) << "& result";
            out << ");\n";
        }
        out << "};\n\n";
        // Each handler a named class over the reply frame.
        for (const CallDecl& c : service.calls) {
            // The member pointer in the template arguments ties a command to its listener
            // operation at compile time. A call Lookup with a string result gets
            // ResultReplyHandler<listener, std::string, &listener::Lookup>, where listener stands
            // for the response handler class.
            const std::string frame = c.result.empty()
                ? "EmptyReplyHandler<" + listener + ", &" + listener + "::" + c.name + ">"
                : "ResultReplyHandler<" + listener + ", " + CppType(c.result, c.line) + ", &" + listener + "::" +
                      c.name + ">";
            // The constructor's initialiser may name its base without the template arguments, so
            // the bare name is enough there.
            const std::string base = c.result.empty() ? "EmptyReplyHandler" : "ResultReplyHandler";
            out << "// Command " << c.id << ": settles the request, then "
                << (c.result.empty() ? "tells the listener.\n" : "decodes the result for the listener.\n")
                << "class " << c.handler << " : public " << frame << "\n{\npublic:\n"
                << "    static constexpr std::uint8_t kCommand = " << c.id << ";\n\n"
                << "    " << c.handler << "(NET::NetworkInterface* owner, " << listener
                << "* listener, RequestManager* requestManager)\n"
                << "        : " << base << "(owner, kCommand, listener, requestManager)\n    {\n    }\n};\n\n";
        }
        out << "// The proxy of service \"" << service.code << "\": one method a call, each the correlator of its request.\n"
            << "class " << ns << " : public Client\n{\npublic:\n"
            << "    static const char* const kServiceCode;\n"
            << "    // Command ids with a reply handler, in order; 255 is the error handler's.\n"
            << "    static const std::vector<std::uint8_t>& GetCommandIds();\n\n"
            << "    // On the process-wide reactor.\n"
            << "    explicit " << ns << "(" << listener << "& listener);\n"
            << "    " << ns << "(" << listener << "& listener, ACE_Reactor* reactor);\n"
            << "    ~" << ns << "() override;\n\n";
        // Parameters also writes the signatures in Source, so declaration and definition agree for
        // any field list.
        for (const CallDecl& c : service.calls)
            out << "    unsigned int " << c.name << "(" << Parameters(c) << ");\n";
        out << "\n    " << listener << "* GetServiceListener() const { return listener; }\n\n"
            << "private:\n    " << listener << "* listener;\n};\n\n"
            << "} // namespace " << ns << "\n} // namespace JavaNET\n";
        return out.str();
    }

    std::string Source() const
    {
        std::ostringstream out;
        const std::string ns = service.stem + "Service";
        const std::string listener = ns + "ResponseHandler";
        out << "// Written by the proxy generator from the table of calls: change the table, not this file.\n"
            << "#include \"javanet/" << ns << ".h\"\n\n#include <ace/Reactor.h>\n\n"
            << "#include \"library/dev/src/javanet/ErrorMessageHandler.h\"\n#include \"library/dev/src/javanet/RequestManager.h\"\n\n"
            << "namespace JavaNET {\nnamespace " << ns << " {\n\n"
            << "const char* const " << ns << "::kServiceCode = \"" << service.code << "\";\n\n";
        // The version goes into the archive ahead of the fields, even when there are none. An
        // "empty" call is skipped because its method queues no body and Header declared no writer
        // for it.
        for (const CallDecl& c : service.calls) {
            if (c.empty)
                continue;
            out << "void Write" << c.name << "Request(const " << c.name << "Request& request, NET::Data& body)\n{\n"
                << "    NET::Serializer::OArchive ar;\n"
                << "    NET::Serializer::WriteVersion(" << c.version << "u, ar);\n"
                << "    NET::Serializer::Form<" << c.name << "Request>::Write(request, ar);\n"
                << "    body = NET::Serializer::GetData(ar);\n}\n\n";
        }
        // The parameters are left unnamed because the default bodies do nothing with them, which
        // avoids warnings about unused names in the generated code.
        for (const CallDecl& c : service.calls) {
            out << "void " << listener << "::" << c.name << "(unsigned int";
            if (!c.result.empty())
                out << ", const " << CppType(c.result, c.line) << "&";
            out << ")\n{\n}\n\n";
        }
        out << "const std::vector<std::uint8_t>& " << ns << "::GetCommandIds()\n{\n"
            << "    static const std::vector<std::uint8_t> ids = {";
        // Ascending without a sort here, because Parse has already ordered the calls by id. The
        // ids are printed as plain numbers, and the range check in Parse keeps them within a byte.
        for (std::size_t i = 0; i < service.calls.size(); ++i)
            out << (i ? ", " : "") << service.calls[i].id;
        // The first constructor passes on to the second with the process-wide reactor, so handlers
        // are registered in one place. The member "listener" is set in the initialiser list,
        // before the body hands it to the handlers.
        out << "};\n    return ids;\n}\n\n"
            << ns << "::" << ns << "(" << listener << "& listener_)\n"
            << "    : " << ns << "(listener_, ACE_Reactor::instance())\n{\n}\n\n"
            << ns << "::" << ns << "(" << listener << "& listener_, ACE_Reactor* reactor)\n"
            << "    : Client(&listener_, kServiceCode, reactor)\n    , listener(&listener_)\n{\n"
            << "    NET::ClientNetworkInterface& network = GetNetworkInterface();\n"
            << "    RequestManager* const requests = &GetRequestManager();\n";
        for (const CallDecl& c : service.calls)
            out << "    network.AddMessageHandler(new " << c.handler << "(&network, listener, requests));\n";
        // Added after the handlers of the calls. No call can claim its command, as Parse stops at
        // id 254.
        out << "    network.AddMessageHandler(new ErrorMessageHandler(&network, listener, requests));\n}\n\n"
            << ns << "::~" << ns << "() = default;\n\n";
        for (const CallDecl& c : service.calls) {
            out << "unsigned int " << ns << "::" << c.name << "(" << Parameters(c) << ")\n{\n";
            if (c.empty) {
                // The cast keeps the eight bits of the id: command 200 becomes -56 where char is
                // signed, which is the same byte.
                out << "    return QueueEmptyMessage(static_cast<char>(" << c.id << "));\n}\n\n";
                continue;
            }
            out << "    " << c.name << "Request request;\n";
            // Struct member and parameter have the same name, that of the table's field, so the
            // values match by name and not by position.
            for (const Field& f : c.fields)
                out << "    request." << f.name << " = " << f.name << ";\n";
            out << "    NET::Data body;\n    Write" << c.name << "Request(request, body);\n"
                << "    return QueueMessage(static_cast<char>(" << c.id << "), body);\n}\n\n";
        }
        out << "} // namespace " << ns << "\n} // namespace JavaNET\n";
        return out.str();
    }

    // The call tool's view of the service: one entry a call that parses the
    // tool's arguments by the field types, and a listener that writes down
    // what it was told.
    std::string CatalogPart() const
    {
        std::ostringstream out;
        const std::string ns = service.stem + "Service";
        const std::string full = "JavaNET::" + ns;
        // The parts of the catalog for different services end up in one source file. A namespace
        // per stem keeps their Printer, Holder and Entry apart.
        out << "namespace " << service.stem << " {\n\n"
            << "class Printer : public " << full << "::" << ns << "ResponseHandler\n{\npublic:\n"
            << "    explicit Printer(ReplyLog& log_)\n        : log(log_)\n    {\n    }\n"
            << "    void HandleError(unsigned int c, int category, int code, const std::string& text) override\n"
            << "    {\n        log.Error(c, category, code, text);\n    }\n"
            << "    void HandleTimeout(unsigned int c) override { log.Timeout(c); }\n";
        for (const CallDecl& c : service.calls) {
            if (c.result.empty())
                out << "    void " << c.name << "(unsigned int c) override { log.Reply(\"" << c.name << "\", c); }\n";
            else
                out << "    void " << c.name << "(unsigned int c, const " << ResultType(c) << "& result) override\n"
                    << "    {\n        log.Reply(\"" << c.name << "\", c, ToText(result));\n    }\n";
        }
        // In the Holder written here, the printer is declared before the proxy because members are
        // built in that order and the proxy's constructor takes the printer as its listener. In
        // destruction the proxy goes first, so the printer outlives it.
        out << "\nprivate:\n    ReplyLog& log;\n};\n\n"
            << "class Holder : public ProxyHolder\n{\npublic:\n"
            << "    Holder(ReplyLog& log, ACE_Reactor* reactor)\n        : printer(log)\n"
            << "        , proxy(printer, reactor)\n    {\n    }\n"
            << "    JavaNET::Client& GetClient() override { return proxy; }\n\n"
            << "private:\n    Printer printer;\n    " << full << "::" << ns << " proxy;\n};\n\n"
            << "ServiceEntry Entry()\n{\n    ServiceEntry entry;\n"
            << "    entry.stem = \"" << service.stem << "\";\n    entry.code = \"" << service.code << "\";\n"
            << "    entry.make = [](ReplyLog& log, ACE_Reactor* reactor) -> std::unique_ptr<ProxyHolder> {\n"
            << "        return std::make_unique<Holder>(log, reactor);\n    };\n";
        // An entry works in two steps: the outer lambda checks the count and parses the texts, and
        // the Sender it returns makes the call later. CheckCount is written first, ahead of the
        // indexed reads of args.
        for (const CallDecl& c : service.calls) {
            out << "    entry.calls.push_back({\"" << c.name << "\", " << c.id << ", " << c.fields.size()
                << ", [](const std::vector<std::string>& args) -> Sender {\n"
                << "        CheckCount(args, " << c.fields.size() << ");\n";
            // The types are written through Qualified, since this code stands in JavaNETTool,
            // where the service's own names cannot be used bare.
            for (std::size_t i = 0; i < c.fields.size(); ++i)
                out << "        " << Qualified(c.fields[i].type, c.line) << " a" << i << "{};\n"
                    << "        ParseArgument(args[" << i << "], a" << i << ");\n";
            // The values are captured by copy because the locals of the parsing lambda are gone
            // when the Sender runs. The static_cast requires the client to be this service's
            // proxy, such as the one a Holder from the same entry returns.
            out << "        return [=](JavaNET::Client& client) {\n"
                << "            return static_cast<" << full << "::" << ns << "&>(client)." << c.name << "(";
            for (std::size_t i = 0; i < c.fields.size(); ++i)
                out << (i ? ", " : "") << "a" << i;
            out << ");\n        };\n    }});\n";
        }
        out << "    return entry;\n}\n\n} // namespace " << service.stem << "\n\n";
        return out.str();
    }

    // The callback-style client of the service without its constructor: the
    // reply operations of the listener over the registry of pending calls, and
    // one call method a call (the request values, then the three callbacks).
    std::string CallbacksHeader() const
    {
        std::ostringstream out;
        const std::string ns = service.stem + "Service";
        const std::string listener = ns + "ResponseHandler";
        const std::string base = "GenericResponseHandler<" + listener + ">";
        out << "#pragma once\n\n"
            << "// Written by the proxy generator from the table of calls: change the table, not this file.\n\n"
            << "#include \"javanet/" << ns << ".h\"\n"
            << "#include \"library/dev/src/javanet/ClientContainer.h\"\n#include \"library/dev/src/javanet/GenericResponseHandler.h\"\n\n"
            << "class ACE_Reactor;\n\nnamespace JavaNET {\nnamespace " << ns << " {\n\n"
            << "class " << ns << "Callbacks : public ClientContainer<" << ns << ">, public virtual " << base
            << "\n{\npublic:\n";
        // A call method and its reply operation share a name and are told apart by their
        // arguments. A Ping without fields or result is declared as Ping with three callbacks
        // here, and as Ping(unsigned int correlator) below.
        for (const CallDecl& c : service.calls)
            out << "    unsigned int " << c.name << "(" << CallbackParameters(c) << ");\n";
        out << "\n";
        for (const CallDecl& c : service.calls) {
            out << "    void " << c.name << "(unsigned int correlator";
            if (!c.result.empty())
                out << ", const " << CppType(c.result, c.line) << "& result";
            out << ") override;\n";
        }
        // The constructor is protected, so the class is created through one derived from it.
        out << "\nprotected:\n"
            << "    // Makes the proxy, with this object as its listener, on the reactor.\n"
            << "    explicit " << ns << "Callbacks(ACE_Reactor* reactor);\n};\n\n"
            << "} // namespace " << ns << "\n} // namespace JavaNET\n";
        return out.str();
    }

    std::string CallbacksSource() const
    {
        std::ostringstream out;
        const std::string ns = service.stem + "Service";
        const std::string klass = ns + "Callbacks";
        out << "// Written by the proxy generator from the table of calls: change the table, not this file.\n"
            << "#include \"javanet/" << klass << ".h\"\n\n"
            << "namespace JavaNET {\nnamespace " << ns << " {\n\n"
            << klass << "::" << klass << "(ACE_Reactor* reactor)\n{\n"
            << "    SetService(new " << ns << "(*this, reactor));\n}\n\n";
        // The callbacks are filed after the call because the correlator they are filed under is
        // what the call returns. The request values are passed on in table order, the order of the
        // proxy's own parameters.
        for (const CallDecl& c : service.calls) {
            out << "unsigned int " << klass << "::" << c.name << "(" << CallbackParameters(c) << ")\n{\n"
                << "    const unsigned int correlator = GetService()->" << c.name << "(";
            for (std::size_t i = 0; i < c.fields.size(); ++i)
                out << (i ? ", " : "") << c.fields[i].name;
            out << ");\n"
                << "    FileCall(correlator, resultCallback, errorCallback, timeoutCallback);\n"
                << "    return correlator;\n}\n\n";
        }
        for (const CallDecl& c : service.calls) {
            out << "void " << klass << "::" << c.name << "(unsigned int correlator";
            // The callback type named here must be the one the call method accepted. For results
            // both come from ResultCallbackType; for an empty result the name is written out and
            // has to match that method's first case.
            if (c.result.empty())
                out << ")\n{\n    RunResultCallback<EmptyResultCallback>(correlator);\n}\n\n";
            else
                out << ", const " << CppType(c.result, c.line) << "& result)\n{\n"
                    << "    RunResultCallback<" << ResultCallbackType(c) << ">(correlator, result);\n}\n\n";
        }
        out << "} // namespace " << ns << "\n} // namespace JavaNET\n";
        return out.str();
    }

private:
    // The services whose records this one's types name as <Stem>.<Record>.
    std::set<std::string> ForeignStems() const
    {
        std::set<std::string> stems;
        auto scan = [&](const std::string& type) {
            // Looks at each dot, as a map may name two services. In "map<S32,Mail.Item>" the dot
            // is at 12 and the walk back over identifier characters stops at 8, after the comma,
            // which gives the stem "Mail". A form of the service itself has no dot and adds
            // nothing.
            for (std::size_t dot = type.find('.'); dot != std::string::npos; dot = type.find('.', dot + 1)) {
                std::size_t begin = dot;
                while (begin > 0 && (std::isalnum(static_cast<unsigned char>(type[begin - 1])) || type[begin - 1] == '_'))
                    --begin;
                if (begin < dot)
                    stems.insert(type.substr(begin, dot - begin));
            }
        };
        for (const RecordDecl& r : service.records) {
            scan(r.of);
            for (const Field& f : r.fields)
                scan(f.type);
        }
        for (const CallDecl& c : service.calls) {
            scan(c.result);
            for (const Field& f : c.fields)
                scan(f.type);
        }
        // A type may be written with the service's own stem; without this the header would include
        // itself.
        stems.erase(service.stem);
        return stems;
    }

    std::string ResultCallbackType(const CallDecl& c) const
    {
        return c.result.empty() ? "EmptyResultCallback" : "ResultCallback<" + CppType(c.result, c.line) + ">";
    }

    // Unlike Parameters, this passes basic types by const reference too. The comma after each
    // field needs no special case for the last one, because the three callbacks follow in any
    // case. CallbacksHeader and CallbacksSource both use this text, which keeps their signatures
    // equal.
    std::string CallbackParameters(const CallDecl& c) const
    {
        std::string text;
        for (const Field& f : c.fields)
            text += "const " + CppType(f.type, c.line) + "& " + f.name + ", ";
        return text + "const " + ResultCallbackType(c)
               + "& resultCallback, const ErrorCallback& errorCallback, const TimeoutCallback& timeoutCallback";
    }

    // A record whose fields are not known yet: nothing is written, and a
    // reply carrying one fails rather than handing on an empty record.
    static void Opaque(std::ostringstream& out, const std::string& name)
    {
        // Overload resolution prefers the function that is not a template when both match equally,
        // so reading from an IArchive takes the failing version and other archives take the empty
        // one.
        out << "struct " << name << "\n{\n"
            << "    template <class Archive>\n    void serialize(Archive&, const unsigned int)\n    {\n    }\n"
            << "    void serialize(NET::Serializer::IArchive&, const unsigned int)\n    {\n"
            << "        NET::Serializer::Fail(\"Read Failed: " << name << "\");\n    }\n};\n\n";
    }

    // The members and reader of a form, a template over the record made of it
    // so that each such record is a type of its own.
    void Form(std::ostringstream& out, const RecordDecl& r) const
    {
        out << "// The members and reader of the records made of " << r.name << ", each a type of its own.\n"
            << "template <class Record>\n";
        // Record begins its output with "struct <name>", directly behind the template line written
        // above, so nothing may be written between the two.
        Record(out, r.name, r.fields, r.line);
    }

    // The C++ template of a form: its own service's, or <Stem>.<Form>.
    static std::string FormType(const std::string& of)
    {
        // A name without a dot is used as it stands; "Mail.Slot" becomes
        // JavaNET::MailService::Slot. Parse has already made sure that the form exists.
        const std::size_t dot = of.find('.');
        return dot == std::string::npos ? of : "JavaNET::" + of.substr(0, dot) + "Service::" + of.substr(dot + 1);
    }

    // A table type named from outside the service's namespace.
    std::string Qualified(const std::string& type, int line) const
    {
        // Works on the finished C++ text: with the stem Test and a record Point,
        // "map<string,Point>" first becomes std::map<std::string, Point> and then
        // std::map<std::string, JavaNET::TestService::Point>.
        std::string text = CppType(type, line);
        for (const std::string& name : known) {
            std::string::size_type at = 0;
            while ((at = text.find(name, at)) != std::string::npos) {
                // A name counts when it is a whole identifier, so Point is not matched inside
                // PointList. A colon in front means that it is already qualified, as for a Point
                // of another service, and it is left alone.
                const bool starts = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_' || text[at - 1] == ':');
                const std::size_t end = at + name.size();
                const bool ends = end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_');
                if (starts && ends) {
                    const std::string prefix = "JavaNET::" + service.stem + "Service::";
                    text.insert(at, prefix);
                    // Moves past the prefix and the name. Staying at the old position would find
                    // the name just qualified again.
                    at += prefix.size() + name.size();
                } else {
                    at = end;
                }
            }
        }
        return text;
    }

    std::string ResultType(const CallDecl& c) const { return Qualified(c.result, c.line); }

    std::string Parameters(const CallDecl& c) const
    {
        std::string text;
        for (const Field& f : c.fields) {
            if (!text.empty())
                text += ", ";
            const std::string type = CppType(f.type, c.line);
            // "U32 id; string name" gives "std::uint32_t id, const std::string& name". ByValue and
            // IsEnum are asked with the table spelling, not with the C++ type.
            text += ByValue(f.type) || IsEnum(f.type) ? type + " " + f.name : "const " + type + "& " + f.name;
        }
        return text;
    }

    void Record(std::ostringstream& out, const std::string& name, const std::vector<Field>& fields, int line) const
    {
        out << "struct " << name << "\n{\n"
            << "    template <class Archive>\n    void serialize(Archive& ar, const unsigned int)\n    {\n";
        // The order of the table's fields is the order in the archive, for reading and writing
        // alike, so moving a field in the table changes the format of the data.
        for (const Field& f : fields)
            out << "        ar & " << f.name << ";\n";
        // Keeps the otherwise unused archive parameter from causing a warning when there are no
        // fields.
        if (fields.empty())
            out << "        (void)ar;\n";
        out << "    }\n\n";
        // The braces value-initialise the members, so numbers start at zero and booleans at false
        // until something is read or assigned.
        for (const Field& f : fields)
            out << "    " << CppType(f.type, line) << " " << f.name << "{};\n";
        out << "};\n\n";
    }

    const Service& service;

public:
    // Type names that CppType accepts and Qualified prefixes. Parse adds them one by one through
    // Declare, main in one go; with a name absent, CppType throws for a field of that type.
    std::set<std::string> known;
    // Kept apart from the known types so that CppType can answer a form used as a field's type
    // with a message of its own.
    std::set<std::string> forms;
};

std::vector<Field> ParseFields(const std::string& text, int line)
{
    std::vector<Field> fields;
    if (text.empty())
        return fields;
    std::set<std::string> names;
    for (const std::string& part : Split(text, ';')) {
        // The name is what follows the last blank, because a type may contain blanks itself:
        // "map<S32, string> names" splits into "map<S32, string>" and "names". The part is already
        // trimmed, so that blank has text on both sides.
        const std::size_t space = part.find_last_of(" \t");
        if (space == std::string::npos)
            throw Failure{"line " + std::to_string(line) + ": field without name [" + part + "]"};
        Field field{Trim(part.substr(0, space)), Trim(part.substr(space + 1))};
        if (!IsIdentifier(field.name) || !names.insert(field.name).second)
            throw Failure{"line " + std::to_string(line) + ": bad or repeated field name [" + field.name + "]"};
        fields.push_back(field);
    }
    return fields;
}

// Deques: a checker keeps a reference to its service.
std::deque<Service> Parse(std::istream& in)
{
    std::deque<Service> services;
    std::deque<Generator> checkers;
    std::set<std::string> stems;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // table as an editor shows it.
        ++line;
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.erase(hash);
        text = Trim(text);
        if (text.empty())
            continue;
        std::istringstream words(text);
        std::string keyword;
        words >> keyword;
        const std::string where = "line " + std::to_string(line) + ": ";
        if (keyword == "service") {
            Service service;
            words >> service.stem >> service.code;
            // A missing word leaves its string empty and fails the checks here. The stem is
            // entered last, once the other tests have passed, and a repeated stem is refused
            // because its files would have the same names.
            bool known = IsIdentifier(service.stem) && service.code.size() == 3 && stems.insert(service.stem).second;
            for (std::string style; words >> style;) {
                bool& flag = style == "callbacks" ? service.callbacks : service.collected;
                // The old value of the flag is tested before it is set, so a repeated mark is an
                // error. An unknown word also refers to "collected", but it clears "known", and
                // the statement is refused before the service is stored.
                known = known && (style == "callbacks" || style == "collected") && !flag;
                flag = true;
            }
            if (!known)
                throw Failure{where + "a service is a new stem and a three-letter code, then maybe \"callbacks\" "
                                      "and \"collected\""};
            services.push_back(service);
            // The checker must refer to the element in the deque, not to the local copy, which
            // ends with this block.
            checkers.emplace_back(services.back());
            continue;
        }
        if (services.empty())
            throw Failure{where + "a service line comes first"};
        Service& service = services.back();
        Generator& checker = checkers.back();
        const std::vector<std::string> columns = Split(text.substr(keyword.size()), '|');
        if (keyword == "enum") {
            // The bar is required even without enumerators: "enum Mood |" splits into the name and
            // an empty column, which declares an enum with no values.
            if (columns.size() != 2)
                throw Failure{where + "enum <Name> | <Enumerator> <value>; ..."};
            EnumDecl e{columns[0], {}};
            if (!columns[1].empty()) {
                for (const std::string& part : Split(columns[1], ';')) {
                    std::istringstream pair(part);
                    std::string name, value;
                    pair >> name >> value;
                    char* end = nullptr;
                    // Called to find where the number ends; its result is not used. "0x10" is
                    // refused because base 10 stops at the 'x', and the text itself goes into the
                    // enum.
                    std::strtol(value.c_str(), &end, 10);
                    if (!IsIdentifier(name) || value.empty() || *end != 0)
                        throw Failure{where + "bad enumerator [" + part + "]"};
                    e.values.emplace_back(name, value);
                }
            }
            checker.Declare(e.name, line);
            service.enums.push_back(e);
        } else if (keyword == "record" && columns.size() == 1 && columns[0].find('=') != std::string::npos) {
            const std::size_t equals = columns[0].find('=');
            RecordDecl r;
            r.name = Trim(columns[0].substr(0, equals));
            r.of = Trim(columns[0].substr(equals + 1));
            r.line = line;
            // A form of this service must already be declared, but one of another service may
            // follow later in the table. For that one just the spelling is checked now, and the
            // pass after the loop looks it up.
            const std::size_t dot = r.of.find('.');
            const bool foreign = dot != std::string::npos && IsIdentifier(r.of.substr(0, dot))
                                 && IsIdentifier(r.of.substr(dot + 1));
            if (!foreign && !checker.forms.count(r.of))
                throw Failure{where + "record <Name> = <Form> names a form declared above, or <Stem>.<Form>"};
            checker.Declare(r.name, line);
            service.records.push_back(r);
        } else if (keyword == "record" || keyword == "form") {
            if (columns.size() != 2)
                throw Failure{where + keyword + " <Name> | <type> <field>; ..."};
            RecordDecl r;
            r.name = columns[0];
            r.fields = ParseFields(columns[1], line);
            r.form = keyword == "form";
            r.line = line;
            // Called for its exception; the text is dropped. As the record's own name is declared
            // after this loop, a record that contains itself is refused as an unknown type.
            for (const Field& f : r.fields)
                checker.CppType(f.type, line);
            if (r.form) {
                // Goes into the forms and not into the known types, so that it can be used behind
                // "=" but not as the type of a field.
                if (!IsIdentifier(r.name) || checker.known.count(r.name) || !checker.forms.insert(r.name).second)
                    throw Failure{where + "bad or repeated name [" + r.name + "]"};
            } else {
                checker.Declare(r.name, line);
            }
            service.records.push_back(r);
        } else if (keyword == "opaque") {
            if (columns.size() != 1)
                throw Failure{where + "opaque <Name>"};
            RecordDecl r;
            r.name = columns[0];
            r.opaque = true;
            checker.Declare(r.name, line);
            service.records.push_back(r);
        } else if (keyword == "call") {
            // Empty columns still need their bars: "call 1 | Ping | empty | | |" has five bars and
            // so six columns, the last three of them empty.
            if (columns.size() != 6)
                throw Failure{where + "call <id> | <Name> | <version or empty> | <fields> | <result> | <handler>"};
            CallDecl c;
            c.line = line;
            char* end = nullptr;
            const long id = std::strtol(columns[0].c_str(), &end, 10);
            // Letters after the number leave "end" short of the terminator and are refused. A
            // number too large for long is clamped by strtol and then fails the upper limit.
            if (columns[0].empty() || *end != 0 || id < 0 || id > 254)
                throw Failure{where + "a command id is 0 to 254 (255 carries the errors)"};
            c.id = static_cast<int>(id);
            c.name = columns[1];
            if (!IsIdentifier(c.name))
                throw Failure{where + "bad call name [" + c.name + "]"};
            // This is the word "empty" itself. A blank column is an error, and 0 is a version like
            // others and does send a body.
            if (columns[2] == "empty") {
                c.empty = true;
            } else {
                c.version = std::strtoul(columns[2].c_str(), &end, 10);
                if (columns[2].empty() || *end != 0)
                    throw Failure{where + "the version is a number or \"empty\""};
            }
            c.fields = ParseFields(columns[3], line);
            // The method of an empty call queues no body, so fields would appear in its signature
            // and their values would be dropped.
            if (c.empty && !c.fields.empty())
                throw Failure{where + "an empty body has no fields"};
            for (const Field& f : c.fields)
                checker.CppType(f.type, line);
            c.result = columns[4];
            if (!c.result.empty())
                checker.CppType(c.result, line);
            // With no handler named, call Ping with id 1 gets Ping1Handler.
            c.handler = columns[5].empty() ? c.name + std::to_string(c.id) + "Handler" : columns[5];
            if (!IsIdentifier(c.handler))
                throw Failure{where + "bad handler name [" + c.handler + "]"};
            // Within a service the id selects the reply handler, the name becomes a method of
            // proxy and listener, and the handler becomes a class. All three must be unique there,
            // but other services may use the same ones, as each has its own namespace.
            for (const CallDecl& other : service.calls) {
                if (other.id == c.id || other.name == c.name || other.handler == c.handler)
                    throw Failure{where + "command id, call or handler repeated in service " + service.stem};
            }
            service.calls.push_back(c);
        } else {
            throw Failure{where + "unknown statement [" + keyword + "]"};
        }
    }
    // A record may be made of a form of a service further down the table.
    for (const Service& service : services) {
        for (const RecordDecl& r : service.records) {
            const std::size_t dot = r.of.find('.');
            if (dot == std::string::npos)
                continue;
            const std::string stem = r.of.substr(0, dot);
            const std::string form = r.of.substr(dot + 1);
            const auto owner = std::find_if(services.begin(), services.end(),
                                            [&](const Service& s) { return s.stem == stem; });
            // The owner must be a different service: a form of the same service is named without
            // its stem. The name must also belong to a form, so a plain record of that name does
            // not count.
            const bool found = owner != services.end() && owner->stem != service.stem
                && std::any_of(owner->records.begin(), owner->records.end(),
                               [&](const RecordDecl& f) { return f.form && f.name == form; });
            if (!found)
                throw Failure{"line " + std::to_string(r.line) + ": no form [" + r.of + "]"};
        }
    }
    // Handlers are registered and listener operations declared in id order.
    for (Service& service : services)
        std::stable_sort(service.calls.begin(), service.calls.end(),
                         [](const CallDecl& a, const CallDecl& b) { return a.id < b.id; });
    return services;
}

bool WriteIfChanged(const std::string& path, const std::string& text)
{
    {
        // Both streams are binary so that the comparison is byte for byte, without translated line
        // ends. The inner block closes the old file before the same path is opened for writing and
        // truncated.
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::ostringstream current;
            current << old.rdbuf();
            if (current.str() == text)
                return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // False when the file could not be opened or the stream refused the text; an unchanged file
    // has already returned true above.
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means wrong arguments; 1 means that a file could not be read or written or
    // that the table has an error.
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--catalog")) {
        std::cerr << "usage: javanet-proxygen <table> <output folder> [--catalog <file>]\n";
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::cerr << "javanet-proxygen: cannot read " << argv[1] << "\n";
        return 1;
    }
    try {
        // The whole table is read before the first file is written, so an error in it leaves the
        // output folder as it was.
        const std::deque<Service> services = Parse(table);
        std::ostringstream catalog;
        catalog << "// Written by the proxy generator from the table of calls: change the table, not this file.\n"
                << "#include \"library/dev/src/javanet/tools/CallCatalog.h\"\n\n#include <memory>\n\n";
        for (const Service& service : services)
            catalog << "#include \"javanet/" << service.stem << "Service.h\"\n";
        catalog << "\nnamespace JavaNETTool {\n\n";
        for (const Service& service : services) {
            Generator generator(service);
            // The checkers of Parse are gone by now, so the name sets are filled again from the
            // declarations. This has to come before Header, whose field types are looked up in
            // them.
            for (const EnumDecl& e : service.enums)
                generator.known.insert(e.name);
            for (const RecordDecl& r : service.records)
                (r.form ? generator.forms : generator.known).insert(r.name);
            const std::string base = std::string(argv[2]) + "/" + service.stem + "Service";
            // The header is written first, and if that fails the source is not attempted. The
            // output folder must exist, since opening a file does not create it. Services handled
            // before a failure keep their new files.
            if (!WriteIfChanged(base + ".h", generator.Header()) || !WriteIfChanged(base + ".cpp", generator.Source())) {
                std::cerr << "javanet-proxygen: cannot write " << base << "\n";
                return 1;
            }
            if (service.callbacks
                && (!WriteIfChanged(base + "Callbacks.h", generator.CallbacksHeader())
                    || !WriteIfChanged(base + "Callbacks.cpp", generator.CallbacksSource()))) {
                std::cerr << "javanet-proxygen: cannot write " << base << "Callbacks\n";
                return 1;
            }
            catalog << generator.CatalogPart();
        }
        catalog << "const std::vector<ServiceEntry>& GetServices()\n{\n"
                << "    static const std::vector<ServiceEntry> services = {";
        // The generated list has the services in table order.
        for (std::size_t i = 0; i < services.size(); ++i)
            catalog << (i ? ", " : "") << services[i].stem << "::Entry()";
        catalog << "};\n    return services;\n}\n\n} // namespace JavaNETTool\n";
        // The catalog is built on every run but written just when the fourth argument names a
        // file, and after the proxies that it includes.
        if (argc == 5 && !WriteIfChanged(argv[4], catalog.str())) {
            std::cerr << "javanet-proxygen: cannot write " << argv[4] << "\n";
            return 1;
        }
    } catch (const Failure& failure) {
        std::cerr << argv[1] << ": " << failure.text << "\n";
        return 1;
    }
    return 0;
}
