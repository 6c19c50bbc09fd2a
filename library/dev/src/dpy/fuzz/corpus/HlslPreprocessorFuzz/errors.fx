#if 1
#else
#else
#endif
#error stop "here"
