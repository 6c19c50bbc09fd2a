#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace LuaPlus { class LuaObject; }

namespace IPT {

class AnalogicCommand;
class AnalogicControl_ABC;
class AnalogicControlModifiers;
class AnalogicControlWeight;
class AxisCommand;
class BinaryCommand;
class BinaryControl_ABC;
class BinaryControlModifiers;
class CommandCategory;
class CommandManager;

class CommandVisitor_ABC
{
public:
    virtual ~CommandVisitor_ABC() = default;
    virtual void Visit(BinaryCommand& command) = 0;
    virtual void Visit(AnalogicCommand& command) = 0;
    virtual void Visit(AxisCommand& command) = 0;
};

// A named action bound to controls, shared by name among the categories
// that list it. It can be activated only in a frame in which it was updated.
class Command
{
public:
    explicit Command(const std::string& name) : name(name) {}
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    virtual std::string GetName() const { return name; }
    virtual std::string GetBindingText() const = 0;
    virtual void Accept(CommandVisitor_ABC& visitor) = 0;
    // One Lua function as the callback, replacing any earlier one.
    virtual void Connect(CommandManager& manager, const LuaPlus::LuaObject& function) = 0;
    virtual void Update() = 0;
    virtual void ClearControls() = 0;

    // Update once per frame number.
    void UpdateOncePerFrame();
    // Lets the command update again within the frame.
    void Invalidate();
    uint32_t GetStamp() const { return stamp; }

    const std::string& GetDescription() const { return description; }
    void SetDescription(const std::string& text) { description = text; }

    void AddUser(CommandCategory& category) { users.insert(&category); }
    void RemoveUser(CommandCategory& category);
    bool HasUsers() const { return !users.empty(); }
    const std::set<CommandCategory*>& GetUsers() const { return users; }
    // Entries bound by a category that goes forget it.
    virtual void ForgetCategory(const CommandCategory& category) = 0;

protected:
    // Not locked and updated in this frame.
    bool IsLive() const;

private:
    std::string name;
    std::string description;
    uint32_t stamp = 0;
    std::set<CommandCategory*> users;
};

class BinaryCommand : public Command
{
public:
    explicit BinaryCommand(const std::string& name);
    ~BinaryCommand() override;

    // "DefaultBinaryCommand": no controls, never activated.
    static BinaryCommand& GetDefault();

    std::string GetBindingText() const override;
    void Accept(CommandVisitor_ABC& visitor) override { visitor.Visit(*this); }
    void Connect(CommandManager& manager, const LuaPlus::LuaObject& function) override;
    // Fires the callback when there is one and the command is activated.
    void Update() override;
    void ClearControls() override;

    void AddControl(BinaryControl_ABC& control, CommandCategory* category, const std::string& modifierList);
    // Does not consume.
    BinaryControlModifiers* FindActivatedControl() const;
    // Consumes the input that activates it.
    bool IsActivated();
    const std::vector<std::unique_ptr<BinaryControlModifiers>>& GetControls() const { return controls; }
    bool HasCallback() const;

    void ForgetCategory(const CommandCategory& category) override;

private:
    struct Callback;
    std::vector<std::unique_ptr<BinaryControlModifiers>> controls;
    std::unique_ptr<Callback> callback;
};

// A command that reads a value.
class ValueCommand : public Command
{
public:
    explicit ValueCommand(const std::string& name);
    ~ValueCommand() override;

    void Connect(CommandManager& manager, const LuaPlus::LuaObject& function) override;
    // Fires the callback with the value every frame, also when it is 0.
    void Update() override;
    // Reads and marks the inputs used when not 0.
    virtual float GetValue() = 0;
    virtual float PeekValue() const = 0;
    bool HasCallback() const;

private:
    struct Callback;
    std::unique_ptr<Callback> callback;
};

// The largest positive value of its entries.
class AnalogicCommand : public ValueCommand
{
public:
    explicit AnalogicCommand(const std::string& name);
    ~AnalogicCommand() override;

    // "DefaultAnalogicCommand": no controls, value 0.
    static AnalogicCommand& GetDefault();

    std::string GetBindingText() const override;
    void Accept(CommandVisitor_ABC& visitor) override { visitor.Visit(*this); }
    void ClearControls() override;
    float GetValue() override;
    float PeekValue() const override;

    void AddControl(AnalogicControl_ABC& control, const std::string& modifierList, CommandCategory* category);
    const std::vector<std::unique_ptr<AnalogicControlModifiers>>& GetControls() const { return controls; }

    void ForgetCategory(const CommandCategory& category) override;

private:
    std::vector<std::unique_ptr<AnalogicControlModifiers>> controls;
};

// The weighted sum of its entries, within plus and minus the maximum speed.
class AxisCommand : public ValueCommand
{
public:
    AxisCommand(const std::string& name, float maximumSpeed);
    ~AxisCommand() override;

    // "DefaultAxisCommand": no controls, maximum speed 100, value 0.
    static AxisCommand& GetDefault();

    std::string GetBindingText() const override;
    void Accept(CommandVisitor_ABC& visitor) override { visitor.Visit(*this); }
    void ClearControls() override;
    float GetValue() override;
    float PeekValue() const override;

    void AddControl(AnalogicControl_ABC& control, float weight, const std::string& modifierList,
                    CommandCategory* category);
    float GetMaximumSpeed() const { return maximumSpeed; }
    const std::vector<std::unique_ptr<AnalogicControlWeight>>& GetControls() const { return controls; }

    void ForgetCategory(const CommandCategory& category) override;

private:
    float maximumSpeed;
    std::vector<std::unique_ptr<AnalogicControlWeight>> controls;
};

} // namespace IPT
