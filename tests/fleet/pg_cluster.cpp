/*
 * Builds a private database server in three stages: a data folder made by initdb, a postgres
 * process started on a free port, then the fleet's database, roles and passwords set up over an
 * ordinary connection. Start fills in the members that Launch turns into a command line, so
 * Restart can run the same command again. pid_ is the shared state: -1 means no server, and the
 * failure paths of Launch put it back to that. When Start gives up early, the half-built object is
 * destroyed, and its destructor stops what runs and deletes the folder.
 */
#include "pg_cluster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "store/fleet_store.h"
#include "store/postgres_database.h"

extern char **environ;

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Used as user and as group id. The setpriv arguments in Start spell out the same number, so
// change them together, or the server will not own its data folder.
constexpr uid_t kNobody = 65534;
constexpr const char *kAdmin = "fleet_admin";

// The newest PostgreSQL installed the Debian way, side by side by version.
std::string FindBin() {
  std::string best;
  // Versions compare as numbers, since as text "9" would beat "16". If the directory is missing,
  // the error code overload yields an empty range and the result is an empty string, which
  // Available takes as not installed.
  int bestVersion = -1;
  std::error_code ignored;
  for (const auto &entry : fs::directory_iterator("/usr/lib/postgresql", ignored)) {
    const std::string name = entry.path().filename().string();
    const int version = std::atoi(name.c_str());
    if (version > bestVersion && fs::exists(entry.path() / "bin" / "postgres")) {
      bestVersion = version;
      best = (entry.path() / "bin").string();
    }
  }
  return best;
}

// Starts a program with stdout and stderr appended to the output file; returns its pid, or -1. The
// file is opened before the child changes user, so an unprivileged server can still write to a log
// it does not own. posix_spawnp searches PATH, which the bare name taskset relies on.
pid_t Spawn(const std::vector<std::string> &args, const std::string &output) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  return rc == 0 ? pid : -1;
}

// Waits at most ms for the process; its exit status, -1 when it had to be
// killed.
int WaitFor(pid_t pid, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped, so that it does not stay behind as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Death by a signal also gives -1; real exit statuses are 0 to 255, so the two cannot be
  // confused.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Tail(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed again so that postgres can bind the port. Returns 0 when either call fails.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// The 33 characters include no quote, backslash or colon, so the text fits unescaped into the SQL
// literal and the colon-separated password file in Start.
std::string RandomPassword() {
  std::random_device random;
  std::string text;
  for (int i = 0; i < 24; ++i) text += "abcdefghijkmnopqrstuvwxyz23456789"[random() % 33];
  return text;
}

void WriteOwnedFile(const std::string &path, const std::string &text, mode_t mode, bool give) {
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
  if (give && chown(path.c_str(), kNobody, kNobody) != 0) {
    // Then the server cannot read it and says so at its start.
  }
}

std::string ReadText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool PgCluster::Available(std::string &whyNot) {
  if (FindBin().empty()) {
    whyNot = "PostgreSQL is not installed (scripts/deps.sh installs the postgresql package)";
    return false;
  }
  if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) {
    whyNot =
        "running as root without setpriv (util-linux), so PostgreSQL cannot run as an unprivileged user";
    return false;
  }
  return true;
}

std::unique_ptr<PgCluster> PgCluster::Start(const Options &options, std::string &whyNot) {
  if (!Available(whyNot)) return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<PgCluster> c(new PgCluster);
  c->bin_ = FindBin();
  std::string pattern = (fs::temp_directory_path() / "vantrel-pg-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    whyNot = "no temporary folder for the database";
    return nullptr;
  }
  // Set only once the folder exists; the destructor removes nothing while it is empty. mkdtemp
  // creates it with mode 0700, which is why a root run has to hand it over before nobody can
  // enter.
  c->folder_ = pattern;
  const bool root = geteuid() == 0;
  // initdb and postgres refuse to run as root.
  if (root) {
    if (chown(c->folder_.c_str(), kNobody, kNobody) != 0) {
      whyNot = "cannot hand the database folder to the user nobody";
      return nullptr;
    }
    // Killed with the test, should it die before it could stop the server.
    c->asUser_ = {"/usr/bin/setpriv",
                  "--reuid=65534",
                  "--regid=65534",
                  "--clear-groups",
                  "--pdeathsig",
                  "KILL",
                  "--"};
  }
  std::vector<std::string> initdb = c->asUser_;
  // Only the entry with a leading slash gets the bin path in front, giving BIN/initdb followed by
  // -D.
  for (const char *a : {"/initdb", "-D"}) initdb.push_back(a[0] == '/' ? c->bin_ + a : a);
  initdb.insert(initdb.end(), {c->folder_ + "/data", "-U", kAdmin, "--auth=trust", "--no-sync",
                               "-E", "UTF8", "--locale=C.UTF-8", "--no-instructions"});
  const std::string log = c->folder_ + "/initdb.log";
  const pid_t pid = Spawn(initdb, log);
  if (pid < 0 || WaitFor(pid, 60000) != 0) {
    whyNot = "initdb failed: " + Tail(log);
    return nullptr;
  }
  // The first matching line decides, so the reject for the superuser must stay above the general
  // lines. Otherwise a superuser login from one of options.clients would reach a password line
  // instead of being turned away.
  std::string hba = "host all " + std::string(kAdmin) + " 127.0.0.1/32 trust\nhost all " + kAdmin +
                    " all reject\nhost all all 127.0.0.1/32 scram-sha-256\n";
  for (const std::string &net : options.clients) hba += "host all all " + net + " scram-sha-256\n";
  WriteOwnedFile(c->folder_ + "/data/pg_hba.conf", hba, 0600, root);
  c->listen_ = options.listen;
  c->options_ = options;
  // A free port can be taken by another program before postgres binds it.
  for (int tries = 0; tries < 5 && c->pid_ < 0; ++tries) {
    c->port_ = FreePort();
    c->Launch(whyNot);
  }
  // whyNot holds the reason of the last try. After a failed try followed by a good one it still
  // has the old text, so it means something only with a null result.
  if (c->pid_ < 0) return nullptr;

  // The fleet's database, roles and schema, as the set-up file makes them.
  const std::string owner = RandomPassword(), server = RandomPassword();
  try {
    // CREATE DATABASE needs a connection to some other database, here the postgres one that initdb
    // makes. AdminUrl names the new database, so it can be used only after this statement.
    fleet::PostgresDatabase("postgresql://" + std::string(kAdmin) +
                            "@127.0.0.1:" + std::to_string(c->port_) + "/postgres")
        .Script("CREATE DATABASE vantrel_fleet");
    fleet::PostgresDatabase admin(c->AdminUrl());
    admin.Script(ReadText(VANTREL_FLEET_PG_SETUP));
    // Comes after the set-up script because ALTER ROLE needs the roles to exist.
    admin.Script("ALTER ROLE vantrel_fleet_owner PASSWORD '" + owner +
                 "'; ALTER ROLE vantrel_fleet PASSWORD '" + server + "'");
  } catch (const std::exception &e) {
    whyNot = std::string("the fleet's roles could not be set up: ") + e.what();
    return nullptr;
  }
  c->passFile_ = c->folder_ + "/pgpass";
  const std::string port = std::to_string(c->port_);
  // Fields are host, port, database, role and password. The host is a wildcard so that the entries
  // serve whichever address a client uses. libpq ignores a password file open to group or others,
  // hence 0600, and the file stays with the test's own user, who reads it.
  WriteOwnedFile(c->passFile_,
                 "*:" + port + ":*:vantrel_fleet_owner:" + owner + "\n*:" + port +
                     ":*:vantrel_fleet:" + server + "\n",
                 0600, false);
  // Changes the environment of the whole test process, and programs started later inherit it. A
  // second cluster started in the same process redirects it to its own file.
  setenv("PGPASSFILE", c->passFile_.c_str(), 1);
  return c;
}

// Needs the folder, program path, addresses, options and port already set. On true the server has
// answered a ping; on false pid_ is -1 again, which is what lets Start try another port.
bool PgCluster::Launch(std::string &whyNot) {
  std::string addresses;
  for (const std::string &a : listen_) addresses += (addresses.empty() ? "" : ",") + a;
  std::vector<std::string> args;
  // taskset and setpriv each replace themselves with the command that follows, so the pid from
  // Spawn ends up being that of postgres and signals reach it directly.
  if (!options_.cpus.empty()) args = {"taskset", "-c", options_.cpus};
  args.insert(args.end(), asUser_.begin(), asUser_.end());
  args.push_back(bin_ + "/postgres");
  // Nothing a test needs survives a crash of the machine: no flushes.
  const std::string flush = options_.durable ? "on" : "off";
  // The empty socket directory leaves TCP as the only way in. With mmap, shared memory segments
  // are files in the data folder and go away with it.
  for (const std::string &setting :
       {"listen_addresses=" + addresses, std::string("unix_socket_directories="), "fsync=" + flush,
        "synchronous_commit=" + flush, "full_page_writes=" + flush,
        std::string("shared_buffers=32MB"),
        "max_connections=" + std::to_string(options_.maxConnections),
        std::string("dynamic_shared_memory_type=mmap")}) {
    args.push_back("-c");
    args.push_back(setting);
  }
  args.insert(args.end(), {"-D", folder_ + "/data", "-p", std::to_string(port_)});
  const std::string log = folder_ + "/server.log";
  pid_ = Spawn(args, log);
  if (pid_ < 0) {
    whyNot = "cannot start postgres";
    return false;
  }
  // The ping and AdminUrl use the IPv4 loopback, so options.listen has to cover it even when
  // clients connect elsewhere.
  const std::string ping = "postgresql://" + std::string(kAdmin) +
                           "@127.0.0.1:" + std::to_string(port_) + "/postgres?connect_timeout=2";
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end) {
    if (PQping(ping.c_str()) == PQPING_OK) return true;
    int status = 0;
    // A server that has already exited, for example because its port was taken, ends the wait now
    // instead of after 20 seconds.
    if (waitpid(pid_, &status, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  StopServer();
  whyNot = "postgres did not start: " + Tail(log);
  return false;
}

void PgCluster::StopServer() {
  if (pid_ < 0) return;
  // Fast shutdown: sessions are ended, no checkpoint waited for.
  kill(pid_, SIGINT);
  if (WaitFor(pid_, 10000) < 0) {
    // Killed: its server processes follow it within a moment.
  }
  pid_ = -1;
}

// Keeps port_, so URLs handed out earlier and the password file stay valid. No other port is tried
// if this one is gone.
bool PgCluster::Restart(std::string &whyNot) {
  StopServer();
  return Launch(whyNot);
}

// The server must be down before its files are removed. The error code overload keeps a failed
// removal from throwing out of a destructor.
PgCluster::~PgCluster() {
  StopServer();
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::string PgCluster::ServerUrl(const std::string &host) const {
  return "postgresql://vantrel_fleet@" + host + ":" + std::to_string(port_) + "/vantrel_fleet";
}

std::string PgCluster::OwnerUrl(const std::string &host) const {
  return "postgresql://vantrel_fleet_owner@" + host + ":" + std::to_string(port_) +
         "/vantrel_fleet";
}

std::string PgCluster::AdminUrl() const {
  return "postgresql://" + std::string(kAdmin) + "@127.0.0.1:" + std::to_string(port_) +
         "/vantrel_fleet";
}

void PgCluster::Init() const {
  fleet::FleetStore(std::make_unique<fleet::PostgresDatabase>(OwnerUrl()));
}

}  // namespace vantrel::test
