#include "app/InputMethod.h"

#include <QWidget>

namespace Tovrel {

void PreferInputMethod(QWidget *control)
{
    control->setProperty("preferredInputMethod", QStringLiteral("中文(简体) - 搜狗五笔输入法"));
}

} // namespace Tovrel
