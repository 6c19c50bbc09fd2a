-- The loading screens' hooks (the engine's table "LoadingScreen"): the
-- samples ship no background of their own for a loading, so the default one
-- is the expected one and needs nothing more.
LoadingScreen = LoadingScreen or {}

function LoadingScreen.OnLoadingScreenFound()
end

function LoadingScreen.OnDefaultLoadingScreenFallback()
end
