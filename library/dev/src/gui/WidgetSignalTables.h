#pragma once

// The named signal tables of a widget; shared by the widget's own sources.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/sys/Symbol.h"

namespace GUI {

// Signals of one kind by interned name, sorted by symbol. An empty table
// answers at once, without interning the name.
template <class Signature>
class NamedSignalTable
{
public:
    using Signal = boost::signals2::signal<Signature>;

    Signal* Find(const std::string& name) const
    {
        if (entries.empty())
            return nullptr;
        const uint32_t id = SYS::SymbolManager::Get().GetIndex(name);
        const auto found = LowerBound(id);
        return found != entries.end() && found->first == id ? found->second.get() : nullptr;
    }

    Signal& FindOrCreate(const std::string& name)
    {
        const uint32_t id = SYS::SymbolManager::Get().GetIndex(name);
        auto found = LowerBound(id);
        if (found == entries.end() || found->first != id)
            found = entries.emplace(found, id, std::make_unique<Signal>());
        return *found->second;
    }

    std::size_t Size() const { return entries.size(); }

    void DisconnectAll()
    {
        for (auto& entry : entries)
            entry.second->disconnect_all_slots();
    }

private:
    using Entries = std::vector<std::pair<uint32_t, std::unique_ptr<Signal>>>;

    typename Entries::const_iterator LowerBound(uint32_t id) const
    {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const auto& entry, uint32_t value) { return entry.first < value; });
    }
    typename Entries::iterator LowerBound(uint32_t id)
    {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const auto& entry, uint32_t value) { return entry.first < value; });
    }

    Entries entries;
};

struct Widget::SignalTables
{
    NamedSignalTable<void(Widget*)> plain;
    NamedSignalTable<void(Widget*, int32_t, int32_t)> position;
    NamedSignalTable<void(Widget*, int32_t)> mouseButton;
    NamedSignalTable<void(Widget*, int32_t, int32_t, int32_t)> positionAndButton;
    NamedSignalTable<void(Widget*, Widget*)> twoWidgets;
    NamedSignalTable<void(Widget*, const std::string&)> text;

    void DisconnectAll()
    {
        plain.DisconnectAll();
        position.DisconnectAll();
        mouseButton.DisconnectAll();
        positionAndButton.DisconnectAll();
        twoWidgets.DisconnectAll();
        text.DisconnectAll();
    }
};

// Marks the widget as in a signal for the emission, restoring the previous
// mark after, and holds back the freeing of widgets deleted meanwhile.
class Widget::EmissionGuard
{
public:
    explicit EmissionGuard(Widget& widget) : widget(widget), wasInSignal(widget.inSignal)
    {
        Widget::EnterEmission();
        widget.inSignal = true;
    }
    ~EmissionGuard()
    {
        widget.inSignal = wasInSignal;
        Widget::LeaveEmission();
    }
    EmissionGuard(const EmissionGuard&) = delete;
    EmissionGuard& operator=(const EmissionGuard&) = delete;

private:
    Widget& widget;
    bool wasInSignal;
};

} // namespace GUI
