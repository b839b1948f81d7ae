// argv of a command line for a program run in process: argument 0 is the
// program's name, the strings live as long as the object.
#pragma once
#include <string>
#include <vector>

namespace karvo::test {

class Args {
 public:
  Args(const std::string& name, const std::vector<std::string>& a) : v_{name} {
    v_.insert(v_.end(), a.begin(), a.end());
    for (std::string& s : v_) p_.push_back(s.data());
    p_.push_back(nullptr);
  }
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;
  int argc() const { return int(v_.size()); }
  char** argv() { return p_.data(); }

 private:
  std::vector<std::string> v_;
  std::vector<char*> p_;
};

}  // namespace karvo::test
