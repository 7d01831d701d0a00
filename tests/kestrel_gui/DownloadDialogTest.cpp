#include <QAccessible>
// The production window driven by its control ids, against the adapter simulator.
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "GuiRig.h"
#include "ui/Backend.h"

using namespace kestrel;
using namespace kestrel::gui_test;

// Time this thread has spent runnable but waiting for a CPU, in ns (0 where the kernel
// does not say).
static uint64_t RunQueueWaitNs() {
  QFile f(QStringLiteral("/proc/thread-self/schedstat"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = f.readAll().split(' ');
  return fields.size() >= 2 ? fields[1].trimmed().toULongLong() : 0;
}

class DownloadDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void everyControlHasItsIdAndName();
  void rowsFollowTheAdapters();
  void loadImageShowsChecksumNameAndAddress();
  void addressBoxes_data();
  void addressBoxes();
  void burnFourBoardsWithoutBlocking();
  void faultySlotFailsAlone();
  void backendNoticesShowUntilTheNextOperation();
  void untickedSlotTakesNoAddress();
  void readAndErase();
  void closeWhileBurningWaitsAndKeepsTheSequence();
  void keysEndTheDialogWithTheCloseStep_data();
  void keysEndTheDialogWithTheCloseStep();
  void aboutBoxFromTheHelpMenu();
  void moreThanFourAdaptersAddRowsBelow();
  void valueLabelsSpeakTheirText();
  void readbackFolderIsBesideTheImageAndChosenLikeTheLog();
  void poolSettingIsKeptAndAnUnreachableDatabaseBurnsNothing();
  void poolUrlWithPasswordIsRefused();
  void slowDatabaseDoesNotHoldTheWindow();

 private:
  QTemporaryDir settingsDir_;
};

void DownloadDialogTest::initTestCase() {
  if (!kestrel::testing::SimProcess::Available()) QSKIP("the adapter simulator is not built");
  QVERIFY(settingsDir_.isValid());
  IsolateSettings(settingsDir_.path());
}

// Every control of the dialog template with its caption, its accessible name and its
// state at start (three adapters, no image).
void DownloadDialogTest::everyControlHasItsIdAndName() {
  Rig rig;
  QVERIFY(rig.Start(3));
  QWidget* d = rig.dialog.get();
  QCOMPARE(d->windowTitle(), QStringLiteral("QR5840 JTAG下载工具 v1.1"));
  struct Button {
    int id;
    const char* caption;
    bool enabled;
  };
  const Button buttons[] = {{1013, "打开bin文件", true}, {1014, "地址设定", true},   {1021, "名称设定", false},
                            {1006, "烧录&&测试", false}, {1024, "Read 512K", true}, {1025, "Chip Erase", true},
                            {1026, "USB Reset", true}};
  for (const Button& b : buttons) {
    auto* w = Find<QPushButton>(d, b.id);
    QCOMPARE(w->text(), QString::fromUtf8(b.caption));
    QCOMPARE(w->isEnabled(), b.enabled);
  }
  QCOMPARE(Find<QPushButton>(d, 1006)->accessibleName(), QStringLiteral("烧录&测试"));
  for (int id = 1000; id <= 1005; ++id) {
    auto* box = Find<QLineEdit>(d, id);
    QCOMPARE(box->text(), QStringLiteral("00"));
    QCOMPARE(box->maxLength(), 2);
    QCOMPARE(box->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  }
  // The boxes read left to right as the address is written: byte 5 first.
  QVERIFY(Find<QLineEdit>(d, 1005)->x() < Find<QLineEdit>(d, 1000)->x());
  QVERIFY(Find<QLineEdit>(d, 1012)->isReadOnly());
  QVERIFY(!Find<QLineEdit>(d, 1020)->isEnabled());
  QCOMPARE(Find<QLineEdit>(d, 1020)->maxLength(), 32);
  QCOMPARE(rig.Text(1008), QStringLiteral("当前地址:\t00:00:00:00:00:00"));
  QCOMPARE(rig.Text(1007), QStringLiteral("烧录数量：0"));
  QCOMPARE(rig.Text(1039), QStringLiteral("CRC_SUM: 0"));
  QVERIFY(rig.Text(1100).startsWith(QStringLiteral("模拟适配器")));
  for (int n = 0; n < 4; ++n) QCOMPARE(Find<QCheckBox>(d, kCheckIds[n])->text(), QStringLiteral("设备%1").arg(n + 1));
  // Every control named by its id has a name a screen reader can say, and takes focus in
  // the order of the template.
  for (QWidget* w : d->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^ctl\\d+$"))))
    QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
  QStringList order;
  QWidget* w = Find<QLineEdit>(d, 1012);
  do {
    if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->objectName().startsWith(QLatin1String("ctl")))
      order << w->objectName().mid(3);
    w = w->nextInFocusChain();
  } while (w != Find<QLineEdit>(d, 1012));
  QCOMPARE(order.join(QLatin1Char(' ')),
           QStringLiteral("1012 1013 1005 1004 1003 1002 1001 1000 1014 1020 1021 1115 1030 1031 1032 1033 1204 "
                          "1205 1206 1207 1208 1209 1210 1211 1212 1213 1214 1215 1006 1024 1025 1026 1110 1111 "
                          "1112 1113"));
}

// Three adapters: rows 0 to 2 shown and ticked, row 3 hidden. Plugging and pulling
// adapters while idle re-ticks every present row and hides every icon.
void DownloadDialogTest::rowsFollowTheAdapters() {
  Rig rig;
  QVERIFY(rig.Start(3));
  QWidget* d = rig.dialog.get();
  if (!rig.dialog->watchingAdapters()) QSKIP("the simulated adapters' backend does not report plugging");
  auto rowsShown = [&] {
    QString s;
    for (int n = 0; n < 4; ++n) {
      const bool shown = Find<QCheckBox>(d, kCheckIds[n])->isVisible();
      if (Find<QProgressBar>(d, kBarIds[n])->isVisible() != shown) return QStringLiteral("bar and box differ");
      s += !shown ? QLatin1Char('-') : Find<QCheckBox>(d, kCheckIds[n])->isChecked() ? QLatin1Char('x') : QLatin1Char('o');
    }
    return s;
  };
  QCOMPARE(rowsShown(), QStringLiteral("xxx-"));
  // Icons to be hidden by the first plug-in: a burn of rows 0 and 2.
  QVERIFY(rig.Load(rig.MakeImage()));
  QTest::mouseClick(Find<QCheckBox>(d, 1031), Qt::LeftButton);
  QCOMPARE(rowsShown(), QStringLiteral("xox-"));
  rig.Click(1006);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  QVERIFY(rig.IconShown(0) && rig.IconShown(2));

  struct Step {
    const char* command;
    const char* rows;
  };
  const Step steps[] = {{"plug 3", "xxxx"}, {"unplug 1", "xxx-"}, {"unplug 0", "xx--"}, {"unplug 2", "x---"},
                        {"unplug 3", "----"}, {"plug 0", "x---"}};
  for (const Step& s : steps) {
    QVERIFY(rig.sim.Control(s.command).rfind("ok", 0) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(rowsShown(), QString::fromLatin1(s.rows), 5000);
    for (int n = 0; n < 4; ++n) QVERIFY(!rig.IconShown(n));
  }
  // No adapter: nothing to start.
  QVERIFY(rig.sim.Control("unplug 0").rfind("ok", 0) == 0);
  QTRY_VERIFY(!Find<QPushButton>(d, 1024)->isEnabled());
  QVERIFY(!Find<QPushButton>(d, 1025)->isEnabled());
}

void DownloadDialogTest::loadImageShowsChecksumNameAndAddress() {
  Rig rig;
  QVERIFY(rig.Start(2));
  QWidget* d = rig.dialog.get();
  const std::string path = rig.MakeImage("11:22:33:44:55:66");
  // The checksum leaves the six address bytes out.
  auto bytes = test::ReadFile(path);
  unsigned sum = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (i < 0x80064 || i >= 0x8006A) sum += bytes[i];
  QVERIFY(rig.Load(path));
  QTRY_COMPARE(Find<QLineEdit>(d, 1012)->text(), QString::fromStdString(path));
  QCOMPARE(rig.Text(1039), QStringLiteral("CRC_SUM:0x%1").arg(sum & 0xFFFF, 0, 16));
  QCOMPARE(Find<QLineEdit>(d, 1020)->text(), QStringLiteral("QR_SPEAKER"));
  QCOMPARE(rig.Text(1008), QStringLiteral("当前地址:\t11:22:33:44:55:66"));
  const char* boxes[] = {"66", "55", "44", "33", "22", "11"};  // ctl1000 is byte 0
  for (int i = 0; i < 6; ++i) QCOMPARE(Find<QLineEdit>(d, 1000 + i)->text(), QString::fromLatin1(boxes[i]));
  QVERIFY(Find<QPushButton>(d, 1006)->isEnabled());

  // A file that cannot be opened: the message, and the image before stays in use.
  QVERIFY(rig.Load(rig.dir.File("missing.IMG")));
  QTRY_COMPARE(rig.Text(1008), QStringLiteral("烧录bin文件打开失败"));
  QCOMPARE(Find<QLineEdit>(d, 1020)->text(), QStringLiteral("QR_SPEAKER"));
  QTRY_VERIFY(Find<QPushButton>(d, 1006)->isEnabled());
  // Cancel in the file dialog changes nothing.
  rig.dialog->chooseImage = [] { return QString(); };
  rig.Click(1013);
  QCOMPARE(rig.Text(1008), QStringLiteral("烧录bin文件打开失败"));
}

void DownloadDialogTest::addressBoxes_data() {
  QTest::addColumn<QString>("typed");   // into the right-most box (byte 0)
  QTest::addColumn<QString>("label");
  QTest::addColumn<bool>("burnEnabled");
  QTest::newRow("single digit is the high half") << "1" << "当前地址:\t01:02:03:04:05:10" << true;
  QTest::newRow("h suffix dropped") << "0Ah" << "当前地址:\t01:02:03:04:05:0a" << true;
  QTest::newRow("upper case") << "FF" << "当前地址:\t01:02:03:04:05:ff" << true;
  QTest::newRow("empty keeps the byte") << "" << "当前地址:\t01:02:03:04:05:66" << true;
  QTest::newRow("not hex") << "G1" << "地址格式错误!" << false;
  QTest::newRow("capital H is not dropped") << "AH" << "地址格式错误!" << false;
}

void DownloadDialogTest::addressBoxes() {
  QFETCH(QString, typed);
  QFETCH(QString, label);
  QFETCH(bool, burnEnabled);
  Rig rig;
  QVERIFY(rig.Start(1));
  QWidget* d = rig.dialog.get();
  QVERIFY(rig.Load(rig.MakeImage("11:22:33:44:55:66")));
  const char* left[] = {"01", "02", "03", "04", "05"};  // boxes 1005 down to 1001
  for (int i = 0; i < 5; ++i) {
    auto* box = Find<QLineEdit>(d, 1005 - i);
    box->clear();
    QTest::keyClicks(box, QString::fromLatin1(left[i]));
  }
  auto* right = Find<QLineEdit>(d, 1000);
  right->clear();
  QTest::keyClicks(right, typed);
  rig.Click(1014);
  QCOMPARE(rig.Text(1008), label);
  QCOMPARE(Find<QPushButton>(d, 1006)->isEnabled(), burnEnabled);
}

// Four boards: four success icons, the labels, the image's next address, the yield, and an
// event loop that keeps turning throughout.
void DownloadDialogTest::burnFourBoardsWithoutBlocking() {
  Rig rig;
  QVERIFY(rig.Start(4, {"--rate", "2000000"}));
  QWidget* d = rig.dialog.get();
  QVERIFY(rig.Load(rig.MakeImage("11:22:33:44:55:fe")));

  // Each tick of a 2 ms timer measures the time since the one before. Part of such a gap
  // can be the kernel not running this thread on a busy machine (its run-queue wait, from
  // /proc/thread-self/schedstat); the rest is the event loop itself not coming round.
  QElapsedTimer clock;
  qint64 lastMs = 0;
  uint64_t lastQueuedNs = RunQueueWaitNs();
  qint64 longest = 0;
  qint64 longestOwn = 0;
  qint64 longestOwnAt = 0;
  QTimer tick;
  tick.setInterval(2);
  connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    const uint64_t queued = RunQueueWaitNs();
    const qint64 gap = now - lastMs;
    const qint64 own = gap - static_cast<qint64>((queued - lastQueuedNs) / 1000000);
    longest = std::max(longest, gap);
    if (own > longestOwn) {
      longestOwn = own;
      longestOwnAt = now;
    }
    lastMs = now;
    lastQueuedNs = queued;
  });
  clock.start();
  tick.start();
  rig.Click(1006);
  QVERIFY(rig.dialog->operationRunning());
  QVERIFY(!Find<QPushButton>(d, 1006)->isEnabled());
  QVERIFY(!Find<QPushButton>(d, 1013)->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(Find<QProgressBar>(d, kBarIds[3])->value() > 0, 10000);
  const QStringList phases = {QStringLiteral("烧写中…"), QStringLiteral("校验中…")};
  QTRY_VERIFY_WITH_TIMEOUT(phases.contains(rig.Text(kStatusIds[3])), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  tick.stop();
  const qint64 events = static_cast<qint64>(rig.dialog->bridge().EventsSeen());
  const qint64 redisplays = static_cast<qint64>(rig.dialog->bridge().Redisplays());
  qInfo("burn of 4 boards: %lld ms; longest event-loop gap %lld ms; longest not waiting for a CPU %lld ms "
        "(ending at %lld ms); %lld engine events, %lld redisplays",
        static_cast<long long>(clock.elapsed()), static_cast<long long>(longest), static_cast<long long>(longestOwn),
        static_cast<long long>(longestOwnAt),
        static_cast<long long>(events), static_cast<long long>(redisplays));
  // The window's own stalls measure 10 to 40 ms on a loaded machine (QTRY's own 10 ms
  // sleeps included); the bound is twice the 50 ms aimed at, so only a real stall fails.
  QVERIFY2(longestOwn < 100, qPrintable(QStringLiteral("event loop blocked %1 ms").arg(longestOwn)));
  QVERIFY(redisplays * 4 < events);  // coalesced

  for (int n = 0; n < 4; ++n) QCOMPARE(rig.Icon(n), 1);
  QCOMPARE(rig.Text(1007), QStringLiteral("烧录数量：4"));
  QCOMPARE(rig.Text(1008), QStringLiteral("当前地址:\t11:22:33:44:56:02"));  // carries into byte 1
  QStringList handed;
  for (int n = 0; n < 4; ++n) {
    const QString status = rig.Text(kStatusIds[n]);
    QVERIFY2(status.startsWith(QStringLiteral("成功  11:22:33:44:5")), qPrintable(status));
    handed << status.right(17);
    QCOMPARE(rig.Text(kYieldIds[n]), QStringLiteral("通过 1  失败 0"));
  }
  handed.sort();
  QCOMPARE(handed, (QStringList{"11:22:33:44:55:fe", "11:22:33:44:55:ff", "11:22:33:44:56:00", "11:22:33:44:56:01"}));
  QCOMPARE(rig.Text(1109), QStringLiteral("合计: 通过 4  失败 0"));
  QVERIFY(Find<QPushButton>(d, 1006)->isEnabled());
  // One log row per board, beside the image, each with the address its board got.
  QFile log(QString::fromStdString(rig.dir.File(ui::DownloadDialog::kLogFileName)));
  QVERIFY(log.open(QIODevice::ReadOnly));
  const QStringList rows = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QCOMPARE(rows.size(), 5);
  QCOMPARE(rows[0], QString::fromLatin1(ProductionLog::kHeader));
  for (const QString& a : handed)
    QCOMPARE(rows.filter(QStringLiteral(",%1,0,done,").arg(a)).size(), 1);
  QCOMPARE(Find<QLineEdit>(d, 1110)->text(), QDir::toNativeSeparators(log.fileName()));
  // The image already continues after the four boards; closing writes the same address.
  rig.dialog->close();
  const auto image = test::ReadFile(rig.imagePath);
  QCOMPARE(test::Addr("11:22:33:44:56:02").bytes, (std::array<uint8_t, 6>{image[0x80064], image[0x80065], image[0x80066],
                                                                          image[0x80067], image[0x80068], image[0x80069]}));
}

void DownloadDialogTest::faultySlotFailsAlone() {
  Rig rig;
  QVERIFY(rig.Start(4, {"--fault", "2:flip=4660"}));
  QVERIFY(rig.Load(rig.MakeImage("00:00:00:00:00:10")));
  // The log goes to the folder the operator picks.
  const QString logDir = QString::fromStdString(rig.dir.File("line-3"));
  QVERIFY(QDir().mkpath(logDir));
  rig.dialog->chooseLogFolder = [logDir] { return logDir; };
  rig.Click(1111);
  rig.Click(1006);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  const int expected[] = {1, 1, 2, 1};
  for (int n = 0; n < 4; ++n) QCOMPARE(rig.Icon(n), expected[n]);
  QVERIFY2(rig.Text(kStatusIds[2]).startsWith(QStringLiteral("校验失败")), qPrintable(rig.Text(kStatusIds[2])));
  QCOMPARE(rig.Text(kYieldIds[2]), QStringLiteral("通过 0  失败 1"));
  QCOMPARE(rig.Text(1109), QStringLiteral("合计: 通过 3  失败 1"));
  QCOMPARE(rig.Text(1007), QStringLiteral("烧录数量：3"));
  QFile log(QDir(logDir).filePath(QString::fromLatin1(ui::DownloadDialog::kLogFileName)));
  QVERIFY(log.open(QIODevice::ReadOnly));
  const QString rows = QString::fromUtf8(log.readAll());
  QCOMPARE(rows.count(QStringLiteral(",0,done,")), 3);
  QCOMPARE(rows.count(QStringLiteral(",4,verification found")), 1);
}

// Read and erase: a read shows an icon per slot and leaves its file; an erase shows none.
void DownloadDialogTest::readAndErase() {
  Rig rig;
  QVERIFY(rig.Start(2));
  rig.Click(1024);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  for (int n = 0; n < 2; ++n) {
    QCOMPARE(rig.Icon(n), 1);
    QVERIFY(QFile::exists(QString::fromStdString(rig.dir.File("readback/flashdev" + std::to_string(n) + ".bin"))));
  }
  rig.Click(1025);
  QVERIFY(rig.dialog->operationRunning());
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  for (int n = 0; n < 2; ++n) {
    QVERIFY(!rig.IconShown(n));
    QCOMPARE(rig.Text(kStatusIds[n]), QStringLiteral("成功"));
  }
  QCOMPARE(rig.Text(1007), QStringLiteral("烧录数量：0"));
}

void DownloadDialogTest::untickedSlotTakesNoAddress() {
  Rig rig;
  QVERIFY(rig.Start(3));
  QWidget* d = rig.dialog.get();
  QVERIFY(rig.Load(rig.MakeImage("00:00:00:00:00:10")));
  QTest::mouseClick(Find<QCheckBox>(d, 1031), Qt::LeftButton);
  rig.Click(1006);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  QCOMPARE(rig.Icon(0), 1);
  QCOMPARE(rig.Icon(1), 0);
  QCOMPARE(rig.Icon(2), 1);
  QVERIFY(rig.Text(kStatusIds[1]).isEmpty());
  QCOMPARE(rig.Text(1008), QStringLiteral("当前地址:\t00:00:00:00:00:12"));
  QCOMPARE(rig.Text(1007), QStringLiteral("烧录数量：2"));
}

// Closing while boards are burned: the window stays until they are done, then closes
// with the next address stored; no board's address is handed out again.
void DownloadDialogTest::closeWhileBurningWaitsAndKeepsTheSequence() {
  Rig rig;
  QVERIFY(rig.Start(2, {"--rate", "1000000"}));
  QVERIFY(rig.Load(rig.MakeImage("00:00:00:00:00:10")));
  rig.Click(1006);
  QVERIFY(rig.dialog->operationRunning());
  QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
  QVERIFY(rig.dialog->isVisible());
  QVERIFY(rig.dialog->closePending());
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->isVisible(), 60000);
  const auto image = test::ReadFile(rig.imagePath);
  QCOMPARE(image[0x80064], uint8_t{0x12});
  QCOMPARE(rig.Text(1007), QStringLiteral("烧录数量：2"));
}

void DownloadDialogTest::keysEndTheDialogWithTheCloseStep_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Esc") << int(Qt::Key_Escape);
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// Enter and Esc end the window as its close box does, storing the next address.
void DownloadDialogTest::keysEndTheDialogWithTheCloseStep() {
  QFETCH(int, key);
  Rig rig;
  QVERIFY(rig.Start(1));
  QVERIFY(rig.Load(rig.MakeImage("00:00:00:00:00:10")));
  auto* box = Find<QLineEdit>(rig.dialog.get(), 1000);
  box->clear();
  QTest::keyClicks(box, QStringLiteral("42"));
  rig.Click(1014);
  QTest::keyClick(box, static_cast<Qt::Key>(key));
  QTRY_VERIFY(!rig.dialog->isVisible());
  QCOMPARE(test::ReadFile(rig.imagePath)[0x80064], uint8_t{0x42});
}

void DownloadDialogTest::aboutBoxFromTheHelpMenu() {
  Rig rig;
  QVERIFY(rig.Start(1));
  auto* about = rig.dialog->findChild<QAction*>(QStringLiteral("actionAbout"));
  QVERIFY(about != nullptr);
  QCOMPARE(about->text(), QStringLiteral("关于 kestrel(&A)..."));
  about->trigger();
  QDialog* box = nullptr;
  QTRY_VERIFY((box = rig.dialog->findChild<QDialog*>(QStringLiteral("AboutDialog"))) != nullptr && box->isVisible());
  QCOMPARE(box->windowTitle(), QStringLiteral("关于 kestrel"));
  QCOMPARE(box->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text(), QStringLiteral("QR58xx量产工具 V1.3"));
  QVERIFY(!box->findChild<QLabel*>(QStringLiteral("aboutIcon"))->pixmap().isNull());
  box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  QTRY_VERIFY(rig.dialog->findChild<QDialog*>(QStringLiteral("AboutDialog")) == nullptr);
  QVERIFY(rig.dialog->isVisible());
}

// Six adapters: the four rows as always, two more below them (ids continuing the scheme),
// every one of them shown whole; each board gets its own address.
void DownloadDialogTest::moreThanFourAdaptersAddRowsBelow() {
  Rig rig;
  rig.boards = 6;
  QVERIFY(rig.Start(6));
  QWidget* d = rig.dialog.get();
  QTRY_VERIFY(Find<QCheckBox>(d, 1205)->isVisible());
  QVERIFY(Find<QCheckBox>(d, 1204)->isVisible());
  QVERIFY(!Find<QCheckBox>(d, 1206)->isVisible());
  QCOMPARE(Find<QCheckBox>(d, 1205)->text(), QStringLiteral("设备6"));
  QVERIFY(Find<QCheckBox>(d, 1204)->y() > Find<QCheckBox>(d, 1033)->y());
  QVERIFY(rig.Load(rig.MakeImage("00:00:00:00:00:10")));
  rig.Click(1006);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  QCOMPARE(rig.Text(1007), QStringLiteral("烧录数量：6"));
  for (int id : {1244, 1245}) QVERIFY(Find<QLabel>(d, id)->isVisible());
  QVERIFY(Find<QLabel>(d, 1265)->text().contains(QStringLiteral("00:00:00:00:00:1")));
  // Nothing cut off: the last row's result lies inside the window.
  QLabel* last = Find<QLabel>(d, 1265);
  const QPoint bottom = last->mapTo(d, QPoint(0, last->height()));
  QVERIFY2(bottom.y() <= d->height(), qPrintable(QStringLiteral("%1 > %2").arg(bottom.y()).arg(d->height())));
}

// Finding: the value labels told a screen reader only a fixed name. Their accessible name
// is now what they show.
void DownloadDialogTest::valueLabelsSpeakTheirText() {
  Rig rig;
  QVERIFY(rig.Start(2));
  QVERIFY(rig.Load(rig.MakeImage("11:22:33:44:55:66")));
  rig.Click(1006);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  for (int id : {1008, 1007, 1039, 1109, 1101, 1102, 1105, 1114}) {
    QLabel* label = Find<QLabel>(rig.dialog.get(), id);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
    QVERIFY(a != nullptr);
    QString shown = label->text();
    shown.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QVERIFY2(!shown.isEmpty(), qPrintable(Ctl(id)));
    QCOMPARE(a->text(QAccessible::Name), shown);
  }
  QVERIFY(Find<QLabel>(rig.dialog.get(), 1008)->accessibleName().contains(QStringLiteral("11:22:33:44:55:68")));
}

// Finding: the read-back folder was "readback" in whatever folder the program started in,
// shown nowhere. It is beside the image, shown, and chosen like the log folder.
void DownloadDialogTest::readbackFolderIsBesideTheImageAndChosenLikeTheLog() {
  Rig rig;
  rig.readbackDir.clear();
  QVERIFY(rig.Start(1));
  QVERIFY(rig.Load(rig.MakeImage()));
  const QString beside = QDir::toNativeSeparators(QFileInfo(QString::fromStdString(rig.imagePath)).absolutePath() +
                                                  QStringLiteral("/readback"));
  QCOMPARE(Find<QLineEdit>(rig.dialog.get(), 1112)->text(), beside);
  rig.Click(1024);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  QVERIFY(QFileInfo::exists(beside + QStringLiteral("/flashdev0.bin")));
  const QString chosen = QString::fromStdString(rig.dir.File("chosen"));
  QDir().mkpath(chosen);
  rig.dialog->chooseReadbackFolder = [chosen] { return chosen; };
  rig.Click(1113);
  QCOMPARE(Find<QLineEdit>(rig.dialog.get(), 1112)->text(), QDir::toNativeSeparators(chosen));
  rig.Click(1024);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  QVERIFY(QFileInfo::exists(chosen + QStringLiteral("/flashdev0.bin")));
}

// The pool chosen in "设置" > "地址池" is kept in the settings and shown again; with the
// database unreachable the window says so and starts nothing, and the image's own
// sequence comes back when the pool is cleared.
void DownloadDialogTest::poolSettingIsKeptAndAnUnreachableDatabaseBurnsNothing() {
  if (!ui::PoolAvailable()) QSKIP("this build has no address pool");
  Rig rig;
  QVERIFY(rig.Start(4));
  QWidget* d = rig.dialog.get();
  QVERIFY(rig.Load(rig.MakeImage()));
  QVERIFY(Find<QPushButton>(d, 1006)->isEnabled());

  ui::PoolDialog* box = rig.OpenPoolSettings();
  QVERIFY(box != nullptr);
  QCOMPARE(box->windowTitle(), QStringLiteral("地址池设置"));
  for (int id : {1116, 1117, 1118}) QVERIFY(!Find<QLineEdit>(box, id)->accessibleName().isEmpty());
  QCOMPARE(Find<QLineEdit>(box, 1118)->placeholderText(), ui::DefaultStationName());
  // Nothing listens on port 1: the connection is refused at once.
  const QString url = QStringLiteral("host=127.0.0.1 port=1 dbname=line user=kestrel");
  Rig::FillPool(box, url, QStringLiteral("line-a"), QStringLiteral("st-7"));
  QTRY_VERIFY(rig.dialog->findChild<ui::PoolDialog*>() == nullptr);

  // Kept, and read back as it was typed.
  const ui::PoolSetting kept = ui::ReadPoolSetting(*ui::OpenWindowSettings());
  QCOMPARE(kept.url, url);
  QCOMPARE(kept.name, QStringLiteral("line-a"));
  QCOMPARE(kept.station, QStringLiteral("st-7"));
  QCOMPARE(rig.dialog->poolSetting(), kept);

  // Opened off the window's thread; until then, and after it failed, nothing starts.
  QTRY_COMPARE_WITH_TIMEOUT(rig.dialog->poolState(), ui::DownloadDialog::PoolState::kFailed, 15000);
  for (int id : {1006, 1024, 1025, 1014}) QVERIFY2(!Find<QPushButton>(d, id)->isEnabled(), qPrintable(Ctl(id)));
  QCOMPARE(rig.Text(1008), QStringLiteral("当前地址:\t地址池未打开"));  // not the image's next address
  const QString line = rig.Text(1114);
  QVERIFY2(line.contains(QStringLiteral("地址池 \"line-a\" 无法打开，不能烧录")), qPrintable(line));
  QVERIFY2(line.contains(QStringLiteral("127.0.0.1")), qPrintable(line));  // libpq's own reason
  QCOMPARE(Find<QLabel>(d, 1114)->accessibleName(), QString(line).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  rig.Click(1006);
  QVERIFY(!rig.dialog->operationRunning());
  QCOMPARE(rig.Text(1007), QStringLiteral("烧录数量：0"));
  QVERIFY(!QFile::exists(QString::fromStdString(rig.dir.File(ui::DownloadDialog::kLogFileName))) ||
          QFileInfo(QString::fromStdString(rig.dir.File(ui::DownloadDialog::kLogFileName))).size() <=
              static_cast<qint64>(std::string(ProductionLog::kHeader).size() + 2));

  // The dialog opens again with what was kept.
  box = rig.OpenPoolSettings();
  QVERIFY(box != nullptr);
  QCOMPARE(Find<QLineEdit>(box, 1116)->text(), url);
  QCOMPARE(Find<QLineEdit>(box, 1117)->text(), QStringLiteral("line-a"));
  QCOMPARE(Find<QLineEdit>(box, 1118)->text(), QStringLiteral("st-7"));
  // Cleared: the image's own sequence hands out again.
  Rig::FillPool(box, QString(), QString(), QString());
  QTRY_VERIFY(rig.dialog->findChild<ui::PoolDialog*>() == nullptr);
  QCOMPARE(rig.dialog->poolState(), ui::DownloadDialog::PoolState::kNone);
  QVERIFY(!ui::ReadPoolSetting(*ui::OpenWindowSettings()).enabled());
  QTRY_VERIFY(!rig.dialog->loadPending());
  QTRY_VERIFY(Find<QPushButton>(d, 1006)->isEnabled());
  QVERIFY2(rig.Text(1114).contains(QString::fromStdString(rig.imagePath)), qPrintable(rig.Text(1114)));
  QCOMPARE(rig.Text(1008), QStringLiteral("当前地址:\t11:22:33:44:55:66"));
}

// A password is never kept or used: the dialog stays open and says why, the settings stay
// as they were, and a window given one anyway burns nothing.
void DownloadDialogTest::poolUrlWithPasswordIsRefused() {
  if (!ui::PoolAvailable()) QSKIP("this build has no address pool");
  Rig rig;
  QVERIFY(rig.Start(2));
  WritePoolSetting(*ui::OpenWindowSettings(), ui::PoolSetting{});
  ui::PoolDialog* box = rig.OpenPoolSettings();
  QVERIFY(box != nullptr);
  const QString refusal = QStringLiteral("数据库地址中含有密码，不予使用：密码请放在 ~/.pgpass、PGPASSFILE 或服务文件中");
  for (const QString& url : {QStringLiteral("postgresql://kestrel:s3cret@db.line/addresses"),
                             QStringLiteral("host=db.line dbname=addresses password=s3cret")}) {
    Rig::FillPool(box, url, QStringLiteral("line-a"), QString());
    QVERIFY(box->isVisible());
    QCOMPARE(Find<QLabel>(box, 1120)->text(), refusal);
    QVERIFY(Find<QLabel>(box, 1120)->isVisible());
  }
  box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  QTRY_VERIFY(rig.dialog->findChild<ui::PoolDialog*>() == nullptr);
  QFile file(ui::OpenWindowSettings()->fileName());
  QVERIFY(file.open(QIODevice::ReadOnly));
  QVERIFY(!file.readAll().contains("s3cret"));
  QVERIFY(!ui::ReadPoolSetting(*ui::OpenWindowSettings()).enabled());

  // Given straight to the window, the same refusal, and nothing can start.
  QVERIFY(rig.Load(rig.MakeImage()));
  QVERIFY(rig.dialog->UsePool({QStringLiteral("postgresql://kestrel:s3cret@db.line/addresses"),
                               QStringLiteral("line-a"), QString()}));
  QCOMPARE(rig.dialog->poolState(), ui::DownloadDialog::PoolState::kFailed);
  QVERIFY(rig.Text(1114).endsWith(refusal));
  QVERIFY(!Find<QPushButton>(rig.dialog.get(), 1006)->isEnabled());

  // On the window's command line: refused before any window opens.
  struct Run {
    QStringList args;
    QString error;
  };
  const Run runs[] = {
      {{QStringLiteral("--pool"), QStringLiteral("postgresql://kestrel:s3cret@db.line/addresses"),
        QStringLiteral("--pool-name"), QStringLiteral("line-a")},
       QStringLiteral("error: ") + refusal},
      {{QStringLiteral("--pool"), QStringLiteral("host=db.line")}, QStringLiteral("error: --pool needs --pool-name NAME")},
      {{QStringLiteral("--station"), QStringLiteral("bench-3")},
       QStringLiteral("error: --pool-name and --station go with --pool URL")},
  };
  for (const Run& run : runs) {
    QProcess window;
    window.start(QStringLiteral(KESTREL_WINDOW_PATH), run.args);
    QVERIFY(window.waitForFinished(30000));
    QCOMPARE(window.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(window.readAllStandardError()).trimmed(), run.error);
  }
}

// A server that takes the connection and never answers (a database host under load, a
// firewall that drops): the window goes on redrawing and taking clicks while libpq waits
// for its time-out, and starts nothing meanwhile.
void DownloadDialogTest::slowDatabaseDoesNotHoldTheWindow() {
  if (!ui::PoolAvailable()) QSKIP("this build has no address pool");
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  QVERIFY(listener >= 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0);
  QVERIFY(::listen(listener, 4) == 0);  // the kernel completes the handshake; nobody replies
  QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) == 0);
  const QString url = QStringLiteral("host=127.0.0.1 port=%1 dbname=line connect_timeout=3").arg(ntohs(at.sin_port));

  Rig rig;
  QVERIFY(rig.Start(4));
  QWidget* d = rig.dialog.get();
  QVERIFY(rig.Load(rig.MakeImage()));
  QVERIFY(rig.dialog->UsePool({url, QStringLiteral("line-a"), QString()}));
  // Had the window waited for the database, its answer would be handled within these
  // 700 ms of events; it is still being waited for.
  QTest::qWait(700);
  QCOMPARE(rig.dialog->poolState(), ui::DownloadDialog::PoolState::kOpening);
  QCOMPARE(rig.Text(1114), QStringLiteral("地址序列: 正在打开地址池 \"line-a\"…"));
  QCOMPARE(rig.Text(1008), QStringLiteral("当前地址:\t地址池未打开"));
  for (int id : {1006, 1024, 1025, 1014, 1013}) QVERIFY2(!Find<QPushButton>(d, id)->isEnabled(), qPrintable(Ctl(id)));
  QVERIFY(!rig.dialog->findChild<QAction*>(QStringLiteral("actionPool"))->isEnabled());
  QVERIFY(!rig.dialog->UsePool({}));  // one setting at a time
  // The window still answers: a tick moves with the engine.
  Find<QCheckBox>(d, kCheckIds[1])->click();
  QVERIFY(!rig.dialog->engine().View().ticked[1]);

  QTRY_COMPARE_WITH_TIMEOUT(rig.dialog->poolState(), ui::DownloadDialog::PoolState::kFailed, 20000);
  QVERIFY2(rig.Text(1114).contains(QStringLiteral("timeout")), qPrintable(rig.Text(1114)));
  QVERIFY(!Find<QPushButton>(d, 1006)->isEnabled());
  QCOMPARE(rig.Text(1007), QStringLiteral("烧录数量：0"));
  ::close(listener);
}

// The simulated adapters, except that opening one of them is refused the first `refusals`
// times, as libusb refuses a device node the user may not open: the backend says why from
// a thread of its own and gives no endpoint.
class RefusingTransport : public Transport {
 public:
  RefusingTransport(Transport& inner, ui::AdapterNotices& notices, int refusedIndex, int refusals)
      : inner_(inner), notices_(notices), refused_(refusedIndex), refusals_(refusals) {}
  static constexpr const char* kText =
      "adapter 1-2 (/dev/bus/usb/001/005): permission denied. The udev rule 60-kestrel-adapter.rules "
      "gives the group \"kestrel\" access";
  bool StartWatching(AdapterListener* listener) override { return inner_.StartWatching(listener); }
  void StopWatching() override { inner_.StopWatching(); }
  int CountInterfaces() override { return inner_.CountInterfaces(); }
  DeviceInterfaceInfo GetInterfaceInfo(int index) override { return inner_.GetInterfaceInfo(index); }
  std::unique_ptr<Endpoint> OpenInterface(int index) override {
    if (index == refused_ && refusals_ > 0) {
      --refusals_;
      std::thread([this] { notices_.Post(kText); }).join();
      return nullptr;
    }
    return inner_.OpenInterface(index);
  }
  std::unique_ptr<Endpoint> OpenPipe(const std::string& name) override { return inner_.OpenPipe(name); }

 private:
  Transport& inner_;
  ui::AdapterNotices& notices_;
  int refused_;
  int refusals_;
};

// What the backend tells the operator shows in the window, beside the adapters' source
// and in the failure colour, without a box that stops the line; the slot it concerns
// fails alone, and the next operation starts with the line clean.
void DownloadDialogTest::backendNoticesShowUntilTheNextOperation() {
  ui::AdapterNotices notices;
  std::unique_ptr<RefusingTransport> refusing;
  Rig rig;
  rig.around = [&](SimTransport& sim) -> Transport& {
    refusing = std::make_unique<RefusingTransport>(sim, notices, 1, 1);
    return *refusing;
  };
  QVERIFY(rig.Start(4));
  rig.dialog->ShowNoticesFrom(notices);
  auto* source = Find<QLabel>(rig.dialog.get(), 1100);
  const QString sourceAtStart = source->text();
  QVERIFY(sourceAtStart.startsWith(QStringLiteral("模拟适配器")));
  QCOMPARE(source->styleSheet(), QString());

  QVERIFY(rig.Load(rig.MakeImage()));
  rig.Click(1006);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QCOMPARE(source->text(), sourceAtStart + QLatin1Char('\n') + QString::fromUtf8(RefusingTransport::kText));
  QVERIFY2(source->styleSheet().contains(QStringLiteral("#b3261e")), qPrintable(source->styleSheet()));
  QVERIFY(source->wordWrap());
  QCOMPARE(rig.Icon(0), 1);
  QCOMPARE(rig.Icon(1), 2);
  QCOMPARE(rig.Icon(2), 1);
  QCOMPARE(rig.Icon(3), 1);

  // The same words again (four slots may say them at once) make no second line.
  notices.Post(RefusingTransport::kText);
  QCoreApplication::sendPostedEvents();
  QCOMPARE(source->text().count(QStringLiteral("60-kestrel-adapter.rules")), 1);

  rig.Click(1024);  // "Read 512K": adapter 1 opens this time
  QCOMPARE(source->text(), sourceAtStart);
  QCOMPARE(source->styleSheet(), QString());
  QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->operationRunning(), 60000);
  QCOMPARE(source->text(), sourceAtStart);
  for (int n = 0; n < 4; ++n) QCOMPARE(rig.Icon(n), 1);
}

QTEST_MAIN(DownloadDialogTest)
#include "DownloadDialogTest.moc"
