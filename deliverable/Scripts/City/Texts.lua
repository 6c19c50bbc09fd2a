-- The sample's text tables: what the keys the back end sends (quest titles,
-- rewards) read as. The game's message catalogue comes first when it
-- translates a key; a key neither knows is shown as it is, with a log line.
Texts = Texts or {}

Texts.english = {
  QUEST_301_TITLE = "The fountain's coins",
  QUEST_301_GOAL = "Find five coins around the fountain",
  QUEST_302_TITLE = "A lap of the park",
  REWARD_GOLD = "gold",
  REWARD_CAP_310 = "red cap",
  REWARD_POINTS = "points",
}

Texts.missing = Texts.missing or {}

function Texts.Translate(key)
  key = tostring(key)
  if gettext then
    local translated = gettext(key)
    if translated and translated ~= key then
      return translated
    end
  end
  local text = Texts.english[key]
  if text then
    return text
  end
  if not Texts.missing[key] then
    Texts.missing[key] = true
    print("Texts: no text for " .. key)
  end
  return key
end

return Texts
