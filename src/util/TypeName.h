// Readable C++ type names for log lines ("Non-Public Constructor() not found! in Foo").
#pragma once

#include <string>
#include <typeinfo>

namespace lf {

// The demangled name of a type, without the game's own "lf::" prefix (the log texts name the bare
// type, as in "LevelManager"); other namespaces are kept.
std::string DemangledTypeName(const std::type_info& type);

// A type's name for log lines: its `static constexpr const char* kTypeName` when it has one, else the
// demangled name.
template <class T>
std::string TypeName() {
    if constexpr (requires { T::kTypeName; })
        return T::kTypeName;
    else
        return DemangledTypeName(typeid(T));
}

}  // namespace lf
