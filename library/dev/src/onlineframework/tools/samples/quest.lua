-- A quest request that the back end never answers: its time-out reaches
-- Client.Quest.OnError with 42, 42 and "Request Timeout"; the success
-- callback stays silent.
function Client.Quest.OnError(requestId, errorType, errorCode, details)
    print("quest request " .. requestId .. " failed: " .. details)
end

function Client.Quest.MarkAsActiveCallback(requestId)
    print("quest request " .. requestId .. " marked active")
end

Client.Quest:MarkAsActive(1, 2)
