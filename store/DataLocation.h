#pragma once

#include <QString>

// Where this program keeps its register. A program folder laid out by
// `cmake --install` (portable: writable and outside /usr) keeps invoice.ss and
// invoice.udl beside the program. An installed program (under /usr, or in a
// folder the user cannot write) keeps invoice.ss in the user's data folder and
// takes the data link file from the user's configuration folder or, failing
// that, from the office-wide one the administrator set in /etc/kestrin.
class DataLocation {
public:
    enum class Layout { Portable, Installed };

    // What the choice depends on; ForThisProcess fills it from the system.
    struct Folders {
        QString program;       // the executable's folder, with a trailing '/'
        bool programWritable = true;
        QString dataHome;      // $XDG_DATA_HOME (or ~/.local/share)
        QString configHome;    // $XDG_CONFIG_HOME (or ~/.config)
        QString systemConfig;  // /etc/kestrin
    };

    DataLocation() = default;
    static DataLocation Resolve(const Folders& folders);
    static DataLocation ForThisProcess();

    Layout GetLayout() const { return m_layout; }
    // The folder that holds the encrypted file, with a trailing '/'.
    QString DataFolder() const { return m_dataFolder; }
    QString DatabaseFile() const { return m_dataFolder + DatabaseFileName(); }
    // The data link file to open instead of the encrypted file, or empty when
    // none exists where this layout looks for one.
    QString DataLinkFile() const { return m_dataLinkFile; }

    // True when the encrypted file is the register in use and is not there:
    // the clerk is asked before a new one is made.
    bool IsDatabaseMissing() const;
    // Makes the data folder (readable by the user only, as the file is the
    // office's record) and a new, empty register in it. False with `error`
    // set when that cannot be done; an existing file is never touched.
    bool CreateDatabase(QString* error) const;

    // One line for the About box: which register is in use and where.
    QString Describe() const;
    // Names the register in use, the same for every start on it: the key of
    // the one-window rule.
    QString RegisterKey() const;

    static QString DatabaseFileName();
    static QString DataLinkFileName();

private:
    Layout m_layout = Layout::Portable;
    QString m_dataFolder;
    QString m_dataLinkFile;
};
