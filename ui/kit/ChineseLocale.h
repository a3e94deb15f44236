#pragma once

#include <QString>

namespace kit {

// Makes the toolkit's own texts Chinese whatever the desktop's language:
// the default locale becomes zh_CN (month and day names, the calendar) and
// Qt's zh_CN translations are installed (file dialogs, context menus,
// standard buttons). Values read from the register keep using the system
// locale, which this does not change. Returns false when Qt's translation
// file could not be loaded (the texts then stay English); safe to call more
// than once.
bool InstallChineseLocale();

// Where Qt's own translation of the toolkit is looked for.
QString QtTranslationFile();

} // namespace kit
