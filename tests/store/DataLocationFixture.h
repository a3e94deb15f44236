/*
 * Gives each DataLocation test a throwaway machine inside a temporary folder. Machine builds
 * Folders whose user data, user configuration and system configuration paths all lie under that
 * root, PutLink writes an invoice.udl into a folder, and Reset swaps in a new root so each case in
 * a loop starts from an empty tree.
 */
#pragma once

#include "store/DataLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A machine in a temporary folder: a program folder, the user's data and
// configuration folders and the administrator's /etc/kestrin.
class DataLocationTest : public ::testing::Test {
protected:
    QString Root() const { return m_root->path(); }
    // Ends with a slash, so a file name can be appended directly, as PutLink does.
    QString Folder(const QString& name) const { return Root() + u'/' + name + u'/'; }
    // A fresh, empty machine.
    void Reset() { m_root = std::make_unique<QTemporaryDir>(); }

    DataLocation::Folders Machine(const QString& program, bool writable) const
    {
        DataLocation::Folders folders;
        folders.program = program;
        folders.programWritable = writable;
        folders.dataHome = Folder(QStringLiteral("home/.local/share"));
        folders.configHome = Folder(QStringLiteral("home/.config/kestrin"));
        folders.systemConfig = Folder(QStringLiteral("etc/kestrin"));
        return folders;
    }

    void PutLink(const QString& folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("invoice.udl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=kestrin\n");
    }

    std::unique_ptr<QTemporaryDir> m_root = std::make_unique<QTemporaryDir>();
};
