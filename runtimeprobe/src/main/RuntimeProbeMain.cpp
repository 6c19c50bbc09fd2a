// Does nothing: it only starts where the game client's shared runtime
// libraries are, which is all the launcher asks of it.
int main()
{
    return 0;
}
