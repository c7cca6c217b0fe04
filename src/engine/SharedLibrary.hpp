// A system library opened when the game first needs it rather than at start-up, so the libraries
// the first frame does not use are not loaded, relocated and initialised before it.
#pragma once

#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens `soname` (for instance "libcurl.so.4"); on failure prints a console line that names it,
    // what it is `for_what` and the loader's reason. The library stays loaded to the end.
    SharedLibrary(const char* soname, const char* for_what);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool is_open() const { return m_handle != nullptr; }
    // Whether the library is open and every bind() so far found its function.
    bool all_bound() const { return m_handle != nullptr && !m_missing; }

    // Points `fn` at the library's function `name`; false, with a console line, when the library
    // is not open or has no such function (an older version than the game was built against).
    template <class Fn>
    bool bind(Fn*& fn, const char* name)
    {
        fn = reinterpret_cast<Fn*>(symbol(name));
        m_missing = m_missing || fn == nullptr;
        return fn != nullptr;
    }

private:
    void* symbol(const char* name);

    void* m_handle = nullptr;
    bool m_missing = false;  // a function asked for was not found
    std::string m_soname;
    std::string m_for_what;
};

}  // namespace engine
