-- The states of a sport's module, the same for the six sport samples (loaded
-- with Scripts/SportExit.lua). Started from the lobby (not with --nomenu) a
-- module opens its menu once its level is loaded; the lobby has already
-- chosen the match, so the menu is left for the in-game state.
-- SportInGame(holder, say, noStates): true once the in-game state is current;
-- noStates is the answer of an engine without states. holder.leftMenu keeps
-- the leave, which say(text) tells once.
function SportInGame(holder, say, noStates)
  local engine = GameEngine
  local states = engine and engine.States
  if not (states and states.Game and engine.GetCurrentState) then
    return noStates
  end
  local current = engine:GetCurrentState()
  if current == states.Game then
    return true
  end
  if states.Menu and current == states.Menu then
    if not holder.leftMenu then
      holder.leftMenu = true
      say("from the menu to the in-game state")
    end
    engine:SetNextState(states.Game)
  end
  return false
end
