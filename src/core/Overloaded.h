#pragma once

namespace obre {

// One visitor from several lambdas, for std::visit over a variant: each alternative goes to
// the lambda that takes it, a generic lambda catches the rest.
template<typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template<typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace obre
