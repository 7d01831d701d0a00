// The pool against a real PostgreSQL server: addresses never repeat across stations,
// the range ends, a station name is live once, leftovers are wasted, results are kept
// through a lost connection and sent once the server is back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "PgCluster.h"
#include "sequence/postgres/PgConnection.h"
#include "sequence/postgres/PoolAdmin.h"
#include "sequence/postgres/PoolSchema.h"
#include "sequence/postgres/PoolSequence.h"
#include "support/TempDir.h"

namespace kestrel::pool {
namespace {

using pooltest::PgCluster;

BtAddress Addr(uint64_t n) { return NumberAddress(n); }
constexpr uint64_t kFirst = 0x001a7d000000;

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    POOL_TEST_NEEDS_SERVER();
    url_ = PgCluster::Shared().Url();
    name_ = pooltest::UniqueName("pool");
  }

  void Init(uint64_t count, const std::string& url = "") {
    std::string message;
    ASSERT_TRUE(InitPool(url.empty() ? url_ : url, name_, Addr(kFirst), Addr(kFirst + count - 1), &message))
        << message;
  }

  std::shared_ptr<PoolSequence> Station(const std::string& station, const std::string& url = "") {
    SequenceStatus status;
    std::string message;
    auto s = PoolSequence::Open(PoolConfig{url.empty() ? url_ : url, name_, station, spool_.Path().string()},
                                &status, &message);
    EXPECT_TRUE(s) << message;
    return s;
  }

  // state -> count, straight from the table.
  std::map<std::string, int> States(const std::string& url = "") {
    std::string error;
    auto c = PgConnection::Open(url.empty() ? url_ : url, &error);
    EXPECT_TRUE(c) << error;
    std::map<std::string, int> out;
    if (!c) return out;
    PgResult r = c->Exec("SELECT state, count(*) FROM addresses WHERE pool = $1 GROUP BY state", {name_});
    for (int i = 0; i < r.rows(); ++i) out[r.text(i, 0)] = static_cast<int>(r.number(i, 1));
    return out;
  }

  BoardRecord Board(const BtAddress& a, int slot = 0) {
    BoardRecord b;
    b.station = "ignored: the pool uses its own station name";
    b.slot = slot;
    b.adapter = AdapterId::FromText("sim:" + std::to_string(slot));
    b.imageChecksum = 0xdeadbeef;
    b.address = a;
    b.result = "0";
    b.startedUnixMs = 1'700'000'000'000;
    b.finishedUnixMs = 1'700'000'004'000;
    b.toolVersion = "test";
    return b;
  }

  std::string url_, name_;
  qrtest::TempDir spool_{"spool"};
};

TEST_F(PoolTest, ConcurrentStationsNeverHandOutAnAddressTwice) {
  constexpr int kStations = 16, kEach = 60;
  Init(kStations * kEach + 5);
  std::vector<std::vector<uint64_t>> got(kStations);
  std::vector<std::thread> threads;
  for (int s = 0; s < kStations; ++s) {
    threads.emplace_back([&, s] {
      auto st = Station("line-" + std::to_string(s));
      if (!st) return;
      for (int i = 0; i < kEach; ++i) {
        BtAddress a;
        std::string message;
        if (st->HandOut(AdapterId::FromText("sim:" + std::to_string(i % 4)), &a, &message) != SequenceStatus::kOk) {
          ADD_FAILURE() << message;
          return;
        }
        got[static_cast<size_t>(s)].push_back(AddressNumber(a));
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<uint64_t> all;
  for (const auto& g : got) {
    EXPECT_EQ(g.size(), static_cast<size_t>(kEach));
    for (size_t i = 1; i < g.size(); ++i) EXPECT_LT(g[i - 1], g[i]);  // one station counts upwards
    all.insert(g.begin(), g.end());
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kStations * kEach));
  EXPECT_EQ(*all.begin(), kFirst);
  EXPECT_EQ(*all.rbegin(), kFirst + kStations * kEach - 1);  // no gaps either
  EXPECT_EQ(States()["handed_out"], kStations * kEach);
  auto one = Station("after");
  EXPECT_EQ(one->Remaining(), 5u);
}

TEST_F(PoolTest, RangeEndIsRefusedWithWhatIsLeft) {
  Init(3);
  std::string message;
  EXPECT_FALSE(InitPool(url_, name_, Addr(1), Addr(9), &message));
  EXPECT_NE(message.find("exists already"), std::string::npos) << message;
  EXPECT_NE(message.find("3 left"), std::string::npos) << message;
  EXPECT_FALSE(InitPool(url_, name_ + "x", Addr(9), Addr(1), &message));

  auto st = Station("a");
  EXPECT_EQ(st->PeekNext(), Addr(kFirst));
  for (uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(st->Remaining(), 3 - i);
    BtAddress a;
    ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:0"), &a, &message), SequenceStatus::kOk) << message;
    EXPECT_EQ(a, Addr(kFirst + i));
  }
  BtAddress a;
  EXPECT_EQ(st->HandOut(AdapterId::FromText("sim:0"), &a, &message), SequenceStatus::kExhausted);
  EXPECT_NE(message.find("0 left"), std::string::npos) << message;
  EXPECT_NE(message.find(Addr(kFirst + 2).DisplayText()), std::string::npos) << message;
  EXPECT_EQ(st->Remaining(), 0u);
  EXPECT_FALSE(st->PeekNext());
  EXPECT_EQ(States()["handed_out"], 3);
  // A window's "地址设定" cannot move a shared pool.
  EXPECT_EQ(st->SetRange(Addr(1), std::nullopt, &message), SequenceStatus::kRefused);
}

TEST_F(PoolTest, SecondLiveStationWithTheSameNameIsRefused) {
  Init(10);
  auto first = Station("bench-3");
  SequenceStatus status;
  std::string message;
  auto second = PoolSequence::Open(PoolConfig{url_, name_, "bench-3", spool_.Path().string()}, &status, &message);
  EXPECT_FALSE(second);
  EXPECT_EQ(status, SequenceStatus::kHeld);
  EXPECT_NE(message.find("in use by process " + std::to_string(::getpid())), std::string::npos) << message;
  EXPECT_TRUE(Station("bench-4"));  // another name is another station
  first->Release();
  first->Release();  // idempotent
  EXPECT_TRUE(Station("bench-3"));
}

// A station run again at once, after it ended or was killed, gets its name back, even
// when the server has not yet ended the old session: here it is busy with a statement
// when its client is killed, and holds the station's lock until the statement ends.
TEST_F(PoolTest, AStationStartsAgainAtOnce) {
  Init(100);
  std::string message;
  for (int i = 0; i < 10; ++i) {
    auto st = Station("again");
    ASSERT_TRUE(st);
    BtAddress a;
    ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:0"), &a, &message), SequenceStatus::kOk) << message;
    st->Release();
  }
  Station("killed")->Release();  // makes its row
  std::string error;
  auto db = PgConnection::Open(url_, &error);
  ASSERT_TRUE(db) << error;
  PgResult id = db->Exec("SELECT id FROM stations WHERE pool = $1 AND name = 'killed'", {name_});
  ASSERT_EQ(id.rows(), 1);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    auto c = PgConnection::Open(url_, &error);
    const bool held = c && c->Exec("SELECT pg_try_advisory_lock($1, $2)", {std::to_string(kStationLockClass), id.text(0, 0)}).text(0, 0) == "t";
    const char answer = held ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    if (c) c->Exec("SELECT pg_sleep(0.6)");
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the sleep is on its way
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(Station("killed"));
}

TEST_F(PoolTest, LeftoversOfDeadStationsAreWastedLiveOnesKept) {
  Init(20);
  std::string message;
  BtAddress a, b, c;
  auto dead = Station("dead");
  ASSERT_EQ(dead->HandOut(AdapterId::FromText("sim:0"), &a, &message), SequenceStatus::kOk);
  ASSERT_EQ(dead->HandOut(AdapterId::FromText("sim:1"), &b, &message), SequenceStatus::kOk);
  ASSERT_EQ(dead->Confirm(Board(a), &message), SequenceStatus::kOk) << message;
  dead->Release();  // its session ends as with kill -9: b stays handed out
  auto live = Station("live");
  ASSERT_EQ(live->HandOut(AdapterId::FromText("sim:0"), &c, &message), SequenceStatus::kOk);

  EXPECT_EQ(ReapPool(url_, name_, &message), 1) << message;
  EXPECT_EQ(ReapPool(url_, name_, &message), 0) << message;
  EXPECT_EQ(States(), (std::map<std::string, int>{{"programmed", 1}, {"wasted", 1}, {"handed_out", 1}}));

  // Coming back does the same for its own leftovers.
  dead = Station("dead");
  ASSERT_TRUE(dead);
  EXPECT_EQ(dead->wastedAtOpen(), 0);
  BtAddress d;
  ASSERT_EQ(dead->HandOut(AdapterId::FromText("sim:0"), &d, &message), SequenceStatus::kOk);
  dead->Release();
  dead = Station("dead");
  EXPECT_EQ(dead->wastedAtOpen(), 1);
  EXPECT_EQ(States()["wasted"], 2);
  EXPECT_EQ(States()["handed_out"], 1);  // the live station's board is still running
}

TEST_F(PoolTest, ResultsAreIdempotentAndAProgrammedBoardWins) {
  Init(10);
  auto st = Station("s");
  std::string message;
  BtAddress a, b, c;
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:0"), &a, &message), SequenceStatus::kOk);
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:1"), &b, &message), SequenceStatus::kOk);
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:2"), &c, &message), SequenceStatus::kOk);
  EXPECT_EQ(st->Confirm(Board(a), &message), SequenceStatus::kOk);
  EXPECT_EQ(st->Confirm(Board(a), &message), SequenceStatus::kOk);
  EXPECT_EQ(st->GiveUp(Board(a), AddressSequence::Loss::kWasted, &message), SequenceStatus::kOk);
  EXPECT_EQ(st->GiveUp(Board(b, 1), AddressSequence::Loss::kFailed, &message), SequenceStatus::kOk);
  EXPECT_EQ(st->GiveUp(Board(b, 1), AddressSequence::Loss::kWasted, &message), SequenceStatus::kOk);
  // A board reported complete after its address was wasted (a late spooled result).
  EXPECT_EQ(st->GiveUp(Board(c, 2), AddressSequence::Loss::kWasted, &message), SequenceStatus::kOk);
  EXPECT_EQ(st->Confirm(Board(c, 2), &message), SequenceStatus::kOk);
  EXPECT_EQ(States(), (std::map<std::string, int>{{"programmed", 2}, {"failed", 1}}));

  std::ostringstream csv;
  ASSERT_TRUE(WritePoolCsv(url_, name_, csv, &message)) << message;
  std::istringstream lines(csv.str());
  std::string header, first;
  std::getline(lines, header);
  std::getline(lines, first);
  EXPECT_EQ(header, "address,state,station,slot,adapter,image_checksum,result,handed_out,started,finished,tool_version");
  EXPECT_EQ(first.rfind(a.DisplayText() + ",programmed,s,0,sim:0,0xdeadbeef,0,", 0), 0u) << first;
  EXPECT_NE(first.find(",2023-11-14T22:13:20.000Z,2023-11-14T22:13:24.000Z,test"), std::string::npos) << first;

  // A hand-out whose transaction never committed (the connection broke after the
  // sequence gave it an address): the address is skipped, not handed out again.
  {
    std::string error;
    auto db = PgConnection::Open(url_, &error);
    ASSERT_TRUE(db) << error;
    ASSERT_TRUE(db->ExecScript("BEGIN; SELECT nextval(next_seq::regclass) FROM pools WHERE name = '" + name_ +
                                  "'; ROLLBACK",
                              &error))
        << error;
  }
  std::ostringstream status;
  ASSERT_TRUE(WritePoolStatus(url_, name_, status, &message)) << message;
  EXPECT_NE(status.str().find("handed out 0, programmed 2, failed 1, wasted 0, remaining 6\n1 address(es) skipped"),
            std::string::npos)
      << status.str();
  BtAddress d;
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:0"), &d, &message), SequenceStatus::kOk);
  EXPECT_EQ(d, Addr(kFirst + 4));
  EXPECT_NE(status.str().find("\ns                   yes   "), std::string::npos) << status.str();
}

TEST(PoolConnect, UnreachableDatabaseIsNamedAndPasswordsAreRefused) {
  qrtest::TempDir spool("spool");
  SequenceStatus status;
  std::string message;
  const std::string nowhere = spool.File("no-server");
  EXPECT_FALSE(PoolSequence::Open(PoolConfig{"host=" + nowhere + " user=postgres", "p", "s", spool.Path().string()},
                                  &status, &message));
  EXPECT_EQ(status, SequenceStatus::kUnavailable);
  EXPECT_EQ(message.rfind("cannot reach the pool database (host=" + nowhere + " user=postgres): ", 0), 0u)
      << message;

  EXPECT_FALSE(PoolSequence::Open(PoolConfig{"postgresql://line:hunter2@localhost/pool", "p", "s",
                                             spool.Path().string()},
                                  &status, &message));
  EXPECT_NE(message.find("~/.pgpass"), std::string::npos) << message;
  EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;

  // A database without the pool says how to make one.
  POOL_TEST_NEEDS_SERVER();
  EXPECT_FALSE(PoolSequence::Open(PoolConfig{PgCluster::Shared().Url(), "never-made", "s", spool.Path().string()},
                                  &status, &message));
  EXPECT_NE(message.find("pool init"), std::string::npos) << message;
}

TEST_F(PoolTest, ResultsSpooledWhileTheServerIsDownAreSentOnceItIsBack) {
  PgCluster own(PgCluster::FreshDir("kestrel-pg-restart"));
  ASSERT_TRUE(own.Start());
  Init(10, own.Url());
  std::string message;
  auto st = Station("s", own.Url());
  BtAddress a, b;
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:0"), &a, &message), SequenceStatus::kOk);
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:1"), &b, &message), SequenceStatus::kOk);

  ASSERT_TRUE(own.Stop());
  EXPECT_EQ(st->Confirm(Board(a), &message), SequenceStatus::kOk);
  EXPECT_NE(message.find("kept in " + st->spoolPath()), std::string::npos) << message;
  EXPECT_EQ(st->GiveUp(Board(b, 1), AddressSequence::Loss::kFailed, &message), SequenceStatus::kOk);
  BtAddress c;
  EXPECT_EQ(st->HandOut(AdapterId::FromText("sim:2"), &c, &message), SequenceStatus::kUnavailable);
  EXPECT_NE(message.find("no new board starts"), std::string::npos) << message;
  EXPECT_NE(st->Describe().find("database away"), std::string::npos);
  st->Release();  // the server is still down: the results stay spooled

  std::ifstream in(st->spoolPath());
  const std::string spooled((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(std::count(spooled.begin(), spooled.end(), '\n'), 2);

  ASSERT_TRUE(own.Start());
  st = Station("s", own.Url());
  EXPECT_EQ(st->replayedAtOpen(), 2);
  EXPECT_EQ(st->wastedAtOpen(), 0);
  EXPECT_EQ(States(own.Url()), (std::map<std::string, int>{{"programmed", 1}, {"failed", 1}}));
  st->Release();

  // Sent again (a crash between sending and clearing the spool): nothing changes.
  std::ofstream(st->spoolPath()) << spooled;
  st = Station("s", own.Url());
  EXPECT_EQ(st->replayedAtOpen(), 2);
  EXPECT_EQ(States(own.Url()), (std::map<std::string, int>{{"programmed", 1}, {"failed", 1}}));
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:2"), &c, &message), SequenceStatus::kOk) << message;
  EXPECT_EQ(c, Addr(kFirst + 2));
}

// A window stays open while the server restarts: its next board reconnects, the results
// kept meanwhile go first, and the boards still burning keep their addresses.
TEST_F(PoolTest, AStationThatStaysUpReconnectsWhenTheServerIsBack) {
  PgCluster own(PgCluster::FreshDir("kestrel-pg-reconnect"));
  ASSERT_TRUE(own.Start());
  Init(10, own.Url());
  std::string message;
  SequenceStatus status;
  PoolConfig config{own.Url(), name_, "window", spool_.Path().string()};
  config.reconnectEvery = std::chrono::milliseconds(0);
  auto st = PoolSequence::Open(config, &status, &message);
  ASSERT_TRUE(st) << message;
  BtAddress a, b, c;
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:0"), &a, &message), SequenceStatus::kOk);
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:1"), &b, &message), SequenceStatus::kOk);  // still burning throughout

  ASSERT_TRUE(own.Restart());
  EXPECT_EQ(st->Confirm(Board(a), &message), SequenceStatus::kOk);  // finds the session gone: spooled
  EXPECT_NE(message.find("kept in"), std::string::npos) << message;
  ASSERT_EQ(st->HandOut(AdapterId::FromText("sim:2"), &c, &message), SequenceStatus::kOk) << message;
  EXPECT_EQ(c, Addr(kFirst + 2));
  EXPECT_EQ(States(own.Url()), (std::map<std::string, int>{{"programmed", 1}, {"handed_out", 2}}));
  // The lock is held again: the name is still taken.
  EXPECT_FALSE(PoolSequence::Open(config, &status, &message));
  EXPECT_EQ(status, SequenceStatus::kHeld);
}

}  // namespace
}  // namespace kestrel::pool
