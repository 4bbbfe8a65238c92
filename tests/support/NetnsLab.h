#pragma once

// Private network namespaces for tests: made by the test, joined by veth
// pairs with addresses from 198.18.0.0/15, removed afterwards. Nothing sent
// inside them reaches this machine's real interfaces.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// Runs a program (no shell) and returns its exit status; its standard output
// goes to `output` when given.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

// A program started inside a namespace, with its standard output piped.
class LabProcess {
 public:
  LabProcess() = default;
  LabProcess(pid_t pid, int stdoutFd) : pid_(pid), stdoutFd_(stdoutFd) {}
  ~LabProcess();
  LabProcess(LabProcess&& other) noexcept;
  LabProcess& operator=(LabProcess&& other) noexcept;
  LabProcess(const LabProcess&) = delete;
  LabProcess& operator=(const LabProcess&) = delete;

  // Reads standard output until a line equal to `line` appears.
  bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
  // SIGTERM, then wait; returns the exit status (or -1).
  int stop();
  // Reads standard output to its end and waits for the exit; the exit
  // status, or -1 when the program has not ended within `timeout` (it is
  // then stopped).
  int finish(std::string& output, std::chrono::milliseconds timeout);
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::string pending_;
};

class NetnsLab {
 public:
  // False, with the reason, when this process cannot make namespaces.
  static bool available(std::string& why);

  NetnsLab();
  ~NetnsLab();
  NetnsLab(const NetnsLab&) = delete;
  NetnsLab& operator=(const NetnsLab&) = delete;

  // A new namespace with its loopback up; returns its name.
  std::string addNamespace(const std::string& tag);

  // A veth pair: `ifA` in `nsA` and `ifB` in `nsB`, each with its address in
  // CIDR form (empty: no address); both are up and running on return.
  void connect(const std::string& nsA, const std::string& ifA, const std::string& cidrA,
               const std::string& nsB, const std::string& ifB, const std::string& cidrB);

  // Adds many addresses at once (ip -batch).
  void addAddresses(const std::string& ns, const std::string& ifName,
                    const std::vector<std::string>& cidrs);

  // Runs a program inside a namespace; returns its exit status.
  int exec(const std::string& ns, const std::vector<std::string>& argv, std::string* output = nullptr);

  LabProcess spawn(const std::string& ns, const std::vector<std::string>& argv);

  // Moves the calling thread into a namespace for the guard's lifetime.
  // Sockets and threads made meanwhile belong to that namespace.
  class Inside {
   public:
    explicit Inside(const std::string& ns);
    ~Inside();
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    int original_ = -1;
  };

 private:
  std::string prefix_;
  std::vector<std::string> namespaces_;
};

}  // namespace testing_support
