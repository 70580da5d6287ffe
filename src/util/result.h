// A value or a plain-English error text for the operator. Fallible work returns one of these.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vesperine {

// A type of its own, so that Result<std::string> can tell an error text from a value.
struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, so a function can return either a plain value or an Error
  // directly.
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  // Throws std::bad_variant_access when an Error is held, so check ok() first.
  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  // Chosen for temporaries and moved results; it moves the value out instead of copying it.
  T&& value() && { return std::get<T>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<Error>(state_).message; }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // A default-constructed result means success.
  Result() = default;
  Result(Error error) : error_(std::move(error.message)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Valid only after a failure, since on success the optional is empty.
  const std::string& error() const { return *error_; }

 private:
  std::optional<std::string> error_;
};

using Status = Result<void>;

}  // namespace vesperine
