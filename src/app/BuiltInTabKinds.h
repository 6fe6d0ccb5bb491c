#pragma once

#include "modules/TabKinds.h"

namespace obre {

// One function per kind; the module of its area registers it.
TabKindDescriptor terminalTabKind();
TabKindDescriptor sftpTabKind();
TabKindDescriptor localFilesTabKind();
TabKindDescriptor webTabKind();
TabKindDescriptor dashboardTabKind();
TabKindDescriptor kubernetesTabKind();
TabKindDescriptor kubernetesYAMLTabKind();
TabKindDescriptor localTextFileTabKind();
TabKindDescriptor rdpTabKind();

} // namespace obre
