-- A goalkeeper driven by events, run with brisk-lua:
--   brisk-lua Scenario.lua
-- It writes each state change, the fades of the anims and the active states
-- to the standard output.
local hsm = require "hsm"

local function say(format, ...)
    io.write(string.format(format, ...), "\n")
end

Event:RegisterEventDef("Shot", { Event:Number("power") }, 2)
Event:RegisterEventDef("Whistle", nil, 5, true)

local keeper = hsm.CreateAgent("Keeper", function(agent, root)
    local onGoal = State:New("OnGoal", root, true)
    local waiting = State:New("Waiting", onGoal, true)
    local diving = State:New("Diving", onGoal, false)
    local resting = AnimState:New("Resting", nil, false)
    resting:SetAnim("sit")

    for _, state in ipairs({ onGoal, waiting, diving, resting }) do
        function state:Start(event)
            say("%s enters %s%s", self:GetAgent():GetName(), self:GetName(),
                event and (" on " .. event:GetName()) or "")
        end
        function state:End()
            say("%s leaves %s", agent.name, self.name)
        end
    end

    function waiting:Shot(event)
        local power = event:GetParameter("power")
        if power > 5 then
            self:TransitionDirect("Diving", event)
        else
            say("easy catch at power %d", power)
        end
    end
    waiting:EventCallbackRegister("Shot")

    function diving:Tick()
        say("Diving lands")
        self:TransitionDirect("Waiting")
    end

    onGoal:SetEventTargetDirect("Whistle", "Resting")
end)

io.write(keeper:DumpHsm())
local dispatcher = hsm.Dispatcher

say("-- a soft shot")
dispatcher:SendEvent(Event.Shot:New("Striker", "Keeper", { power = 3 }))
dispatcher:Tick()

say("-- a hard shot")
dispatcher:SendEvent(Event.Shot:New("Striker", "Keeper", { power = 9 }))
dispatcher:Tick()

say("-- the whistle hides the shot sent before it")
dispatcher:SendEvent(Event.Shot:New("Striker", "Keeper", { power = 9 }))
dispatcher:SendEvent(Event.Whistle:New("Referee", "Keeper"))
dispatcher:Tick()
io.write(keeper:DumpHsm())

say("-- the keeper goes")
hsm.DestroyAgent(keeper)
say("calls on its table return %d values; its name stays %s", select("#", keeper:GetName()), keeper.name)
hsm.Close()
