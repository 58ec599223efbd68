// Demangling through the compiler's ABI library (g++ and clang on Linux share it).
#include "util/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace lf {

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Only the leading prefix goes: "lf::Foo<lf::Bar>" reads "Foo<lf::Bar>", which still says what it is.
    if (name.rfind("lf::", 0) == 0) name.erase(0, 4);
    return name;
}

}  // namespace lf
