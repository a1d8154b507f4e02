/*
 * Checks a command line parser: how option names are split into short and long forms, how the help
 * text is laid out, and what parse() makes of given arguments. Most tests start from one sample
 * set of options in two groups. The parse() helper turns a string list into argc and argv and
 * returns the result together with the filled options. Warnings and the printed help are caught by
 * a MessageLog, which has to exist before the call that prints.
 */
#include "MessageLog.h"
#include "QOptions.h"

#include <QtTest>

#include <vector>

// Lets a QOption travel through a test data column. The macro has to stand outside any namespace
// and before the first use of the type in a variant.
Q_DECLARE_METATYPE(QOption)

namespace {

// The options of a typical player command line, in two groups.
QOptions sampleOptions()
{
    // Each add() opens a group, and the calls in parentheses after it declare options in that
    // group. Two strings declare a flag with its description. With three arguments the middle one
    // is a default value, or the kind of option for "--inputs".
    QOptions options;
    // clang-format off
    options.addDescription("Options for tests")
        .add("common options")
        ("help,h", "print this")
        ("-width", 800, "width of player")
        ("x", 0, "")
        ("decoders,-vd", "cuda;vaapi", "decoder list")
        ("file,f", QString(), "file or url to play")
        ("logfile", "log-%1.txt", "log to file")
        .add("player options")
        ("-vo", "gl", "video renderer")
        ("vd-list", "list decoders")
        ("--inputs", QOption::MultiValue, "input files");
    // clang-format on
    return options;
}

// Pairs the answer of parse() with the options it changed, since a test needs to look at both.
struct Parsed {
    bool result;
    QOptions options;
};

// Every call starts from a fresh sample set, so values from one case cannot leak into the next.
Parsed parse(const QStringList &arguments)
{
    // Owns the bytes that the argv pointers refer to, so it has to live until parse() is done. The
    // first entry takes the place of the program name, which is not read as an argument.
    std::vector<QByteArray> storage{QByteArrayLiteral("player")};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    // Filled in a second pass, when storage is complete and will not change any more.
    std::vector<const char *> argv;
    argv.reserve(storage.size());
    for (const QByteArray &argument : storage)
        argv.push_back(argument.constData());
    Parsed parsed{false, sampleOptions()};
    parsed.result = parsed.options.parse(int(argv.size()), argv.data());
    return parsed;
}

} // namespace

class TestQOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nameSyntax_data();
    void nameSyntax();
    void optionState();
    void helpLine_data();
    void helpLine();
    void helpTextListsGroupsInOrder();
    void redeclaringMovesToTheNewGroup();
    void parsing_data();
    void parsing();
    void unknownOptionPrintsHelp();
    void nothingDeclared();
    void queries();
};

// One dash marks a short name and two a long one. In a pair, a name without dashes takes the role
// the other one leaves free. If neither has dashes, the first is long and the second short, and a
// single bare name is short.
void TestQOptions::nameSyntax_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("x") << "x"
                       << "x"
                       << ""
                       << "-x";
    QTest::newRow("-x") << "-x"
                        << "x"
                        << ""
                        << "-x";
    QTest::newRow("--x") << "--x"
                         << ""
                         << "x"
                         << "--x";
    QTest::newRow("a,b") << "a,b"
                         << "b"
                         << "a"
                         << "-b [--a]";
    QTest::newRow("a,-b") << "a,-b"
                          << "b"
                          << "a"
                          << "-b [--a]";
    // The second name is marked as long, so the bare first one becomes the short name, the reverse
    // of "a,b".
    QTest::newRow("a,--b") << "a,--b"
                           << "a"
                           << "b"
                           << "-a [--b]";
    QTest::newRow("-a,b") << "-a,b"
                          << "a"
                          << "b"
                          << "-a [--b]";
    QTest::newRow("--a,b") << "--a,b"
                           << "b"
                           << "a"
                           << "-b [--a]";
    QTest::newRow("-a,--b") << "-a,--b"
                            << "a"
                            << "b"
                            << "-a [--b]";
    QTest::newRow("--a,-b") << "--a,-b"
                            << "b"
                            << "a"
                            << "-b [--a]";
    // Both names claim the short role. The first one keeps it and the second is dropped, and the
    // same happens with two long names below.
    QTest::newRow("-a,-b") << "-a,-b"
                           << "a"
                           << ""
                           << "-a";
    QTest::newRow("--a,--b") << "--a,--b"
                             << ""
                             << "a"
                             << "--a";
    QTest::newRow("help,h") << "help,h"
                            << "h"
                            << "help"
                            << "-h [--help]";
    QTest::newRow("decoders,-vd") << "decoders,-vd"
                                  << "vd"
                                  << "decoders"
                                  << "-vd [--decoders]";
    // The number of dashes decides, not the length, so a short name may have several letters.
    QTest::newRow("-width") << "-width"
                            << "width"
                            << ""
                            << "-width";
    // A comma in first place separates nothing and stays part of the name.
    QTest::newRow("comma first") << ",x"
                                 << ",x"
                                 << ""
                                 << "-,x";
}

void TestQOptions::nameSyntax()
{
    QFETCH(QString, name);
    QFETCH(QString, shortName);
    QFETCH(QString, longName);
    QFETCH(QString, formatted);
    const QOption option(name, QOption::Flag, QString());
    QCOMPARE(option.shortName(), shortName);
    QCOMPARE(option.longName(), longName);
    QCOMPARE(option.formatName(), formatted);
    QVERIFY(option.isValid());
}

// Follows an option from declaration to a set value. isSet() tells whether a value was stored,
// while value() falls back to the default.
void TestQOptions::optionState()
{
    QOption withDefault(QStringLiteral("-width"), 800, QOption::SingleValue, QString());
    QVERIFY(!withDefault.isSet());
    QCOMPARE(withDefault.value(), QVariant(800));
    // The new value keeps its type. It stays the string "640" although the default is an int, so
    // callers have to convert it.
    withDefault.setValue(QStringLiteral("640"));
    QVERIFY(withDefault.isSet());
    QCOMPARE(withDefault.value(), QVariant(QStringLiteral("640")));

    QOption flag(QStringLiteral("fullscreen"), QOption::Flag, QString());
    QVERIFY(!flag.isSet());
    QVERIFY(!flag.value().isValid());
    // Setting the type to Flag also stores a value, so isSet() turns true while the value itself
    // is false.
    flag.setType(QOption::Flag);
    QVERIFY(flag.isSet());
    QCOMPARE(flag.value(), QVariant(false));

    // A default-made option has the type Flag as well, so isValid() is the way to tell whether an
    // option was really declared.
    const QOption empty;
    QVERIFY(!empty.isValid());
    QVERIFY(!empty.isSet());
    QCOMPARE(empty.type(), QOption::Flag);
}

void TestQOptions::helpLine_data()
{
    QTest::addColumn<QOption>("option");
    QTest::addColumn<QString>("line");
    // Names are padded to 33 characters. "-h [--help]" has 11, so 22 spaces follow before the
    // description.
    QTest::newRow("flag") << QOption(QStringLiteral("help,h"), QOption::Flag,
                                     QStringLiteral("print this"))
                          << "-h [--help]                      print this";
    QTest::newRow("value with default")
        << QOption(QStringLiteral("decoders,-vd"),
                   QStringLiteral("cuda;vaapi;vda;dxva;cedarv;ffmpeg"), QOption::SingleValue,
                   QStringLiteral("decoder name list in priority order separated by ';'"))
        << "-vd [--decoders] value           decoder name list in priority order separated by "
           "';' (default: cuda;vaapi;vda;dxva;cedarv;ffmpeg)";
    // An empty string as the default adds no "(default: )" to the line.
    QTest::newRow("empty default hidden")
        << QOption(QStringLiteral("file,f"), QString(), QOption::SingleValue,
                   QStringLiteral("file or url to play"))
        << "-f [--file] value                file or url to play";
    // Zero is a real default and is shown. The description is empty, so the space in front of the
    // bracket follows the padding directly.
    QTest::newRow("zero default shown")
        << QOption(QStringLiteral("x"), 0, QOption::SingleValue, QString())
        << "-x value                          (default: 0)";
    QTest::newRow("multi value") << QOption(QStringLiteral("--inputs"), QOption::MultiValue,
                                            QStringLiteral("input files"))
                                 << "--inputs value1 ... valueN       input files";
    // The name part has 41 characters and exceeds the field of 33. There is nothing left to pad,
    // and the description follows without a space.
    QTest::newRow("longer than the field")
        << QOption(QStringLiteral("--a-considerably-longer-option-name"), QOption::SingleValue,
                   QStringLiteral("text"))
        << "--a-considerably-longer-option-name valuetext";
}

void TestQOptions::helpLine()
{
    QFETCH(QOption, option);
    QFETCH(QString, line);
    QCOMPARE(option.help(), line);
}

void TestQOptions::helpTextListsGroupsInOrder()
{
    // Within a group flags come first, then options with one value, then those with several.
    // Options of one kind are sorted by the name shown first, so "-vd [--decoders]" stands under
    // v, not d.
    const QString expected =
        QStringLiteral("Options for tests\n"
                       "common options\n"
                       "  -h [--help]                      print this\n"
                       "  -f [--file] value                file or url to play\n"
                       "  -logfile value                   log to file (default: log-%1.txt)\n"
                       "  -vd [--decoders] value           decoder list (default: cuda;vaapi)\n"
                       "  -width value                     width of player (default: 800)\n"
                       "  -x value                          (default: 0)\n"
                       "player options\n"
                       "  -vd-list                         list decoders\n"
                       "  -vo value                        video renderer (default: gl)\n"
                       "  --inputs value1 ... valueN       input files");
    QCOMPARE(sampleOptions().help(), expected);

    MessageLog log;
    sampleOptions().print();
    // print() sends the whole text as a single debug message, not one message per line.
    QCOMPARE(log.debugs(), QStringList{expected});
}

void TestQOptions::redeclaringMovesToTheNewGroup()
{
    // Without a description the help starts with an empty line. Declaring "fullscreen" again takes
    // it out of "first", which keeps just "log". As a flag it sorts ahead of "log", so "second" is
    // listed before "first".
    QOptions options;
    // clang-format off
    options.add("first")
        ("fullscreen", "fullscreen")
        ("log", QString(), "log level")
        .add("second")
        ("fullscreen", "fullscreen");
    // clang-format on
    // Groups come in the order of their first option, and flags sort before value options.
    QCOMPARE(options.help(), QStringLiteral("\nsecond\n"
                                            "  -fullscreen                      fullscreen\n"
                                            "first\n"
                                            "  -log value                       log level"));
}

using Values = QVariantMap;

void TestQOptions::parsing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("result");
    // Lists just the options a case cares about. A key may be the short or the long name,
    // whichever of the two was used on the command line.
    QTest::addColumn<Values>("values");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("positional");

    // An invalid variant is what value() gives for an option that has no default and was not
    // given.
    const QVariant unset;
    const QStringList none;
    // Values from the command line remain strings, so the expected ones have to be QString
    // variants as well.
    const auto text = [](const char *value) { return QVariant(QString::fromUtf8(value)); };
    // The default is returned as it was declared, here the int 800 and not a string.
    QTest::newRow("nothing") << none << true << Values{{"width", 800}} << none << none;
    QTest::newRow("--width=640") << QStringList{"--width=640"} << true
                                 << Values{{"width", text("640")}} << none << none;
    // Two dashes do not reach "h", the short name of an option that also has the long name "help".
    // The option "width" has a short name alone, and "--width" above does find it.
    QTest::newRow("--h is not --help") << QStringList{"--h"} << false << Values{{"help", unset}}
                                       << QStringList{"unknown option: --h"} << none;
    QTest::newRow("-width 640") << QStringList{"-width", "640"} << true
                                << Values{{"width", text("640")}} << none << none;
    // A value after "=" is understood with two dashes only. With one dash the whole text is taken
    // as a name, and the default stays.
    QTest::newRow("-width=640") << QStringList{"-width=640"} << false << Values{{"width", 800}}
                                << QStringList{"unknown option: -width=640"} << none;
    QTest::newRow("--decoders=a;b")
        << QStringList{"--decoders=a;b"} << true << Values{{"vd", text("a;b")}} << none << none;
    QTest::newRow("--decoders a;b") << QStringList{"--decoders", "a;b"} << true
                                    << Values{{"decoders", text("a;b")}} << none << none;
    // Nothing after "=" is still a value: the empty string replaces the default "log-%1.txt". A
    // separate empty argument below does the same.
    QTest::newRow("--logfile=") << QStringList{"--logfile="} << true
                                << Values{{"logfile", text("")}} << none << none;
    QTest::newRow("--logfile ''") << QStringList{"--logfile", ""} << true
                                  << Values{{"logfile", text("")}} << none << none;
    QTest::newRow("--help") << QStringList{"--help"} << true << Values{{"h", true}} << none << none;
    QTest::newRow("-h") << QStringList{"-h"} << true << Values{{"help", true}} << none << none;
    // One dash also finds a long name, so "-help" works although "--h" does not.
    QTest::newRow("-help") << QStringList{"-help"} << true << Values{{"help", true}} << none
                           << none;
    QTest::newRow("-decoders a;b")
        << QStringList{"-decoders", "a;b"} << true << Values{{"vd", text("a;b")}} << none << none;
    // A flag takes no value. The text after "=" is ignored, and the result is the bool true.
    QTest::newRow("--help=1") << QStringList{"--help=1"} << true << Values{{"help", true}} << none
                              << none;
    // A value cannot be glued to a short name, so "-vogl" is not read as "-vo gl".
    QTest::newRow("-vogl") << QStringList{"-vogl"} << false << Values{{"vo", text("gl")}}
                           << QStringList{"unknown option: -vogl"} << none;
    // A missing value is no error: parsing succeeds without a warning and the default stays in
    // place.
    QTest::newRow("value missing at the end")
        << QStringList{"-vo"} << true << Values{{"vo", text("gl")}} << none << none;
    // An option that expects a value takes the next argument as it is, even when it starts with a
    // dash.
    QTest::newRow("negative value")
        << QStringList{"-x", "-5"} << true << Values{{"x", text("-5")}} << none << none;
    QTest::newRow("file name") << QStringList{"-vo", "qt", "movie.mp4"} << true
                               << Values{{"vo", text("qt")}} << none << QStringList{"movie.mp4"};
    // File names may stand anywhere and keep their order. "3" is not among them because "-x"
    // consumes it, while the flag "-vd-list" leaves "c.mkv" alone.
    QTest::newRow("files before, between and after options")
        << QStringList{"a.mkv", "-x", "3", "b c.mkv", "-vd-list", "c.mkv"} << true
        << Values{{"x", text("3")}, {"vd-list", true}} << none
        << QStringList{"a.mkv", "b c.mkv", "c.mkv"};
    QTest::newRow("file after a flag")
        << QStringList{"-vd-list", "movie.mp4"} << true << Values{{"vd-list", true}} << none
        << QStringList{"movie.mp4"};
    // Parsing goes on after an unknown option. The width is still stored and each unknown name
    // gets its own warning, but the result is false.
    QTest::newRow("options after an unknown one")
        << QStringList{"--bogus", "-width", "10", "-fullscreen"} << false
        << Values{{"width", text("10")}}
        << QStringList{"unknown option: --bogus", "unknown option: -fullscreen"} << none;
    // The "--" itself is dropped, and everything after it counts as a file name. So "--help" is
    // not obeyed and its option stays unset.
    QTest::newRow("-- ends the options")
        << QStringList{"-x", "1", "--", "-y", "--help", "-"} << true
        << Values{{"x", text("1")}, {"help", unset}} << none << QStringList{"-y", "--help", "-"};
    QTest::newRow("a lone dash is the standard input")
        << QStringList{"-", "-x", "2"} << true << Values{{"x", text("2")}} << none
        << QStringList{"-"};
    // A flag that was not given has no value at all, which is not the same as false.
    QTest::newRow("flag absent") << QStringList{"-vo", "x11"} << true << Values{{"h", unset}}
                                 << none << none;
}

void TestQOptions::parsing()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, result);
    QFETCH(Values, values);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, positional);

    // Has to be in place before parse() runs, or the warnings would be missed.
    MessageLog log;
    const Parsed parsed = parse(arguments);
    QCOMPARE(parsed.result, result);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant actual = parsed.options.value(it.key());
        QCOMPARE(actual, it.value());
        // Equality of variants can hold across different number types, so the types are compared
        // on their own. This tells the bool true from an int 1.
        QCOMPARE(actual.userType(), it.value().userType());
    }
    QCOMPARE(log.warnings(), warnings);
    QCOMPARE(parsed.options.positionalArguments(), positional);
    // The help text is printed exactly when parsing fails.
    QCOMPARE(log.debugs().size(), result ? 0 : 1);
}

void TestQOptions::unknownOptionPrintsHelp()
{
    // The help printed after an error is the same text help() returns for options that were never
    // parsed, so parsing does not alter it.
    MessageLog log;
    parse({QStringLiteral("--bogus")});
    QCOMPARE(log.debugs(), QStringList{sampleOptions().help()});
}

// With no options declared, parse() answers false at once, whether there are arguments or not. It
// prints neither a warning nor an empty help text.
void TestQOptions::nothingDeclared()
{
    MessageLog log;
    QOptions options;
    const char *argv[] = {"player", "--bogus"};
    QVERIFY(!options.parse(2, argv));
    QVERIFY(log.isEmpty());
    const char *programOnly[] = {"player"};
    QVERIFY(!options.parse(1, programOnly));
}

void TestQOptions::queries()
{
    // The value is given under the short name and then read through the long one, since both lead
    // to the same option.
    const Parsed parsed = parse({QStringLiteral("-vd"), QStringLiteral("ffmpeg")});
    QVERIFY(parsed.result);
    const QOption decoders = parsed.options.option(QStringLiteral("decoders"));
    QVERIFY(decoders.isSet());
    QCOMPARE(decoders.shortName(), QStringLiteral("vd"));
    QCOMPARE(parsed.options[QStringLiteral("vd")], QVariant(QStringLiteral("ffmpeg")));

    // Asking for an undeclared name gives an invalid option instead of failing, so callers check
    // isValid().
    const QOption undeclared = parsed.options.option(QStringLiteral("nothing"));
    QVERIFY(!undeclared.isValid());
    QVERIFY(!undeclared.isSet());
    QVERIFY(!parsed.options.value(QStringLiteral("nothing")).isValid());
    // Options such as "-width" have an empty long name. An empty search name must not match them.
    QVERIFY(!parsed.options.value(QString()).isValid());

    // A copy takes along the parsed values as well as the declarations and the groups behind the
    // help text.
    const QOptions copy = parsed.options;
    QCOMPARE(copy.value(QStringLiteral("vd")), QVariant(QStringLiteral("ffmpeg")));
    QCOMPARE(copy.help(), parsed.options.help());
}

// Parsing needs no windows or fonts, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestQOptions)
#include "tst_qoptions.moc"
