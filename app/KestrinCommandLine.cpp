/*
 * Works out what a start's command line asks for and supplies the texts printed in answer. Parse
 * walks every argument after the program's name. Help ends the walk at once, and version is
 * remembered. In strict mode the first other argument seen before any version flag makes an error.
 * A version flag later on the line replaces that error: "--bogus -v" gives Version, and so does
 * "-v --bogus".
 */
#include "app/KestrinCommandLine.h"

#include "app/CKestrinApp.h"

KestrinCommandLine::Action KestrinCommandLine::Parse(const QStringList& arguments, bool strict, QString* unknown)
{
    Action action = Action::Run;
    // Index 0 is the program's name, so the walk starts at 1.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
            argument == QLatin1String("-?")) {
            // Help wins over everything else on the line, as with most programs.
            return Action::Help;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            action = Action::Version;
        } else if (strict && action == Action::Run) {
            if (unknown)
                *unknown = argument;
            action = Action::Error;
        }
    }
    return action;
}

QString KestrinCommandLine::HelpText()
{
    return QStringLiteral(
        "用法：kestrin [选项]\n"
        "Kestrin 发票报销登记：扫描或录入增值税发票，登记报销，拒绝重复报销。\n"
        "\n"
        "选项：\n"
        "  -h, --help     显示本帮助后退出\n"
        "  -v, --version  显示版本后退出\n"
        "\n"
        "数据库：\n"
        "  程序文件夹可写（cmake --install 布置的便携文件夹）时，使用程序旁边的\n"
        "  invoice.ss；有 invoice.udl 时改用它所指的数据库。\n"
        "  安装版（/usr 下或程序文件夹不可写）使用 $XDG_DATA_HOME/kestrin/invoice.ss\n"
        "  （默认 ~/.local/share/kestrin/invoice.ss），第一次启动时经同意后新建；\n"
        "  数据链接文件依次查找 $XDG_CONFIG_HOME/kestrin/invoice.udl 和\n"
        "  /etc/kestrin/invoice.udl。\n"
        "\n"
        "同一个数据库只开一个窗口：再次启动时，已经运行的窗口会被移到最前面。\n");
}

QString KestrinCommandLine::VersionText()
{
    // The version string comes from CKestrinApp.h; the trailing line break matches the other
    // texts, which are printed as they are.
    return QStringLiteral("kestrin %1\n").arg(g_strVersion);
}

QString KestrinCommandLine::ErrorText(const QString& unknown)
{
    return QStringLiteral("kestrin：无法识别的参数“%1”\n请用 kestrin --help 查看用法。\n").arg(unknown);
}
