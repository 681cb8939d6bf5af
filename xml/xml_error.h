// The base of the Orlo library's exceptions: a standard exception that carries only its
// message. Each raising class nests its own Exception derived from it, so that a caller can
// tell them apart.
#pragma once

#include <exception>
#include <string>

namespace Orlo {

class Error : public std::exception {
 public:
  explicit Error(std::string message);
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;
  ~Error() override;
  const char* what() const noexcept override;

 private:
  std::string message_;
};

}  // namespace Orlo
