/*
 * Words the button that follows an issue to its place, choosing by the kind of target held in the
 * variant. `std::visit` needs an overload for each alternative, so a new kind of target does not
 * compile until it has a title here.
 */
#include "monitoring/AppIssue.h"

namespace obre {

QString IssueNavigationTarget::actionTitle() const
{
    struct Titles {
        QString operator()(const HostDashboard &target) const
        {
            switch (target.section) {
            case DashboardSection::cpu:
                return QStringLiteral("Open CPU Monitoring");
            case DashboardSection::ram:
                return QStringLiteral("Open RAM Monitoring");
            case DashboardSection::disk:
                return QStringLiteral("Open Disk Monitoring");
            case DashboardSection::gpu:
                return QStringLiteral("Open GPU Monitoring");
            case DashboardSection::processes:
                return QStringLiteral("Open Processes");
            case DashboardSection::thermal:
                return QStringLiteral("Open Thermal Monitoring");
            // The overview and raw sections have no title of their own and fall through to the
            // general one. A default target, a host dashboard on its overview, therefore gives
            // "Open Monitoring".
            case DashboardSection::overview:
            case DashboardSection::raw:
                break;
            }
            return QStringLiteral("Open Monitoring");
        }
        QString operator()(const Tunnel &) const { return QStringLiteral("Go to Tunnel"); }
        QString operator()(const KubernetesPortForward &) const { return QStringLiteral("Go to Port Forward"); }
        QString operator()(const KubernetesPod &) const { return QStringLiteral("Go to Pod"); }
        QString operator()(const KubernetesCluster &) const { return QStringLiteral("Go to Cluster"); }
        QString operator()(const RdpSession &) const { return QStringLiteral("Go to RDP Session"); }
    };
    return std::visit(Titles{}, value);
}

} // namespace obre
