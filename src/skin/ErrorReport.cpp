/*
 * Builds the message that pairs the support contact with an error code and shows it through the
 * platform's message service.
 */
#include "ErrorReport.h"

#include "MessageService.h"
#include "Platform.h"

QString errorReportText(const QString& supportContact, const QString& code)
{
    return u"请于QQ：" + supportContact + u"，告诉我这里的出错代码：" + code;
}

void errorReport(Platform& platform, const QString& code)
{
    platform.messages->showMessage(errorReportText(platform.settings.supportContact, code), 0, QString());
}
