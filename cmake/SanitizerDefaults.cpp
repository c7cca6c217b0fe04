// The sanitizers' settings built into each program of a sanitized build (ENCORE_SANITIZE): the
// first fault stops the run with a stack trace, leaks are reported at exit, and stack memory used
// after its function returned is caught too.
extern "C" {

const char* __asan_default_options()
{
    return "halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1:strict_init_order=1:print_summary=1";
}

const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1:print_summary=1"; }
}
