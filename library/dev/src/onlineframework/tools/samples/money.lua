-- The money client against money.replies: a read, a debit of both moneys
-- (refused before anything is sent) and a debit the back end refuses.
function Client.Money.getAvatarMoneyCallback(correlator, first, second)
    lastMoney = {first, second}
end

function Client.Money.moneyError(correlator, errorType, errorCode, details)
    lastError = details
end

Client.Money:GetAvatarMoney(42)
Client.Money:DebitAvatarMoney(42, 10, 5)
Client.Money:DebitAvatarMoney(42, 10, 0)
