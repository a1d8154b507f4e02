// Prints the MIME type the desktop's shared MIME database gives each file: "name" by its file
// name and content, "content" by its content alone. Usage: mime_type_of name|content FILE...
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2
        || (args[0] != QLatin1String("name") && args[0] != QLatin1String("content")))
        return 2;
    const QMimeDatabase::MatchMode mode = args[0] == QLatin1String("name")
                                              ? QMimeDatabase::MatchDefault
                                              : QMimeDatabase::MatchContent;
    QTextStream out(stdout);
    for (const QString &file : args.mid(1))
        out << QMimeDatabase().mimeTypeForFile(file, mode).name() << '\n';
    return 0;
}
