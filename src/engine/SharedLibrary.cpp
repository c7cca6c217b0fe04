/*
 * Opens a library through SDL and looks up functions in it, printing failures on the console
 * instead of throwing.
 */
#include "engine/SharedLibrary.hpp"

#include "engine/Console.hpp"

#include <SDL.h>

namespace engine {

SharedLibrary::SharedLibrary(const char* soname, const char* for_what) : m_soname(soname), m_for_what(for_what)
{
    m_handle = SDL_LoadObject(soname);
    if (!m_handle) print_error("Could not load " + m_soname + ", needed for " + m_for_what + ": " + SDL_GetError());
}

void* SharedLibrary::symbol(const char* name)
{
    // The constructor has already printed why the library is not open.
    if (!m_handle) return nullptr;
    void* fn = SDL_LoadFunction(m_handle, name);
    if (!fn) print_error(m_soname + " has no function " + name + " (needed for " + m_for_what + ")");
    return fn;
}

}  // namespace engine
