#include "kubernetes/models/K8sSampleManifests.h"

#include <QRandomGenerator>

namespace obre::kube::K8sSampleManifests {

namespace {

struct Sample {
    K8sResource resource;
    const char *kindName;
    const char *yaml;
};

// The secret sample's password is filled in when the sample is made: a sample applied unedited
// must not leave a secret whose password every reader of the documentation knows.
constexpr auto passwordSlot = "{{password}}";

const Sample samples[] = {
    {K8sResource::pods, "Pod", R"y(apiVersion: v1
kind: Pod
metadata:
  name: static-web
  labels:
    role: myrole
spec:
  containers:
    - name: web
      image: nginx
      ports:
        - name: web
          containerPort: 80
          protocol: TCP)y"},
    {K8sResource::deployments, "Deployment", R"y(apiVersion: apps/v1
kind: Deployment
metadata:
  name: nginx-deployment
  labels:
    app: nginx
spec:
  replicas: 3
  selector:
    matchLabels:
      app: nginx
  template:
    metadata:
      labels:
        app: nginx
    spec:
      containers:
        - name: nginx
          image: nginx:1.14.2
          ports:
            - containerPort: 80)y"},
    {K8sResource::daemonSets, "DaemonSet", R"y(apiVersion: apps/v1
kind: DaemonSet
metadata:
  name: fluentd-elasticsearch
  namespace: kube-system
  labels:
    k8s-app: fluentd-logging
spec:
  selector:
    matchLabels:
      name: fluentd-elasticsearch
  template:
    metadata:
      labels:
        name: fluentd-elasticsearch
    spec:
      tolerations:
        - key: node-role.kubernetes.io/master
          effect: NoSchedule
      containers:
        - name: fluentd-elasticsearch
          image: quay.io/fluentd_elasticsearch/fluentd:v2.5.2)y"},
    {K8sResource::statefulSets, "StatefulSet", R"y(apiVersion: apps/v1
kind: StatefulSet
metadata:
  name: web
spec:
  serviceName: nginx
  replicas: 3
  selector:
    matchLabels:
      app: nginx
  template:
    metadata:
      labels:
        app: nginx
    spec:
      containers:
        - name: nginx
          image: registry.k8s.io/nginx-slim:0.8
          ports:
            - containerPort: 80
              name: web)y"},
    {K8sResource::replicaSets, "ReplicaSet", R"y(apiVersion: apps/v1
kind: ReplicaSet
metadata:
  name: frontend
  labels:
    app: guestbook
    tier: frontend
spec:
  replicas: 3
  selector:
    matchLabels:
      tier: frontend
  template:
    metadata:
      labels:
        tier: frontend
    spec:
      containers:
        - name: php-redis
          image: us-docker.pkg.dev/google-samples/containers/gke/gb-frontend:v3)y"},
    {K8sResource::replicationControllers, "ReplicationController", R"y(apiVersion: v1
kind: ReplicationController
metadata:
  name: nginx
spec:
  replicas: 3
  selector:
    app: nginx
  template:
    metadata:
      labels:
        app: nginx
    spec:
      containers:
        - name: nginx
          image: nginx)y"},
    {K8sResource::jobs, "Job", R"y(apiVersion: batch/v1
kind: Job
metadata:
  name: pi
spec:
  template:
    spec:
      containers:
        - name: pi
          image: perl
          command: ["perl", "-Mbignum=bpi", "-wle", "print bpi(2000)"]
      restartPolicy: Never
  backoffLimit: 4)y"},
    {K8sResource::cronJobs, "CronJob", R"y(apiVersion: batch/v1
kind: CronJob
metadata:
  name: hello
spec:
  schedule: "*/1 * * * *"
  jobTemplate:
    spec:
      template:
        spec:
          containers:
            - name: hello
              image: busybox
              command: ["/bin/sh", "-c", "date; echo Hello from Kubernetes cluster"]
          restartPolicy: OnFailure)y"},
    {K8sResource::configMaps, "ConfigMap", R"y(apiVersion: v1
kind: ConfigMap
metadata:
  name: app-config
data:
  app.properties: |
    log.level=INFO
    feature.flag=enabled)y"},
    {K8sResource::secrets, "Secret", R"y(apiVersion: v1
kind: Secret
metadata:
  name: app-secret
type: Opaque
stringData:
  username: admin
  password: {{password}})y"},
    {K8sResource::resourceQuotas, "ResourceQuota", R"y(apiVersion: v1
kind: ResourceQuota
metadata:
  name: compute-quota
spec:
  hard:
    requests.cpu: "1"
    requests.memory: 1Gi
    limits.cpu: "2"
    limits.memory: 2Gi)y"},
    {K8sResource::limitRanges, "LimitRange", R"y(apiVersion: v1
kind: LimitRange
metadata:
  name: cpu-mem-limit-range
spec:
  limits:
    - type: Container
      default:
        cpu: 500m
        memory: 512Mi
      defaultRequest:
        cpu: 100m
        memory: 128Mi)y"},
    {K8sResource::hpas, "HorizontalPodAutoscaler", R"y(apiVersion: autoscaling/v2
kind: HorizontalPodAutoscaler
metadata:
  name: nginx-hpa
spec:
  scaleTargetRef:
    apiVersion: apps/v1
    kind: Deployment
    name: nginx-deployment
  minReplicas: 1
  maxReplicas: 10
  metrics:
    - type: Resource
      resource:
        name: cpu
        target:
          type: Utilization
          averageUtilization: 50)y"},
    {K8sResource::pdbs, "PodDisruptionBudget", R"y(apiVersion: policy/v1
kind: PodDisruptionBudget
metadata:
  name: zk-pdb
spec:
  minAvailable: 2
  selector:
    matchLabels:
      app: zookeeper)y"},
    {K8sResource::priorityClasses, "PriorityClass", R"y(apiVersion: scheduling.k8s.io/v1
kind: PriorityClass
metadata:
  name: high-priority
value: 1000000
globalDefault: false
description: "Used for critical service pods only.")y"},
    {K8sResource::runtimeClasses, "RuntimeClass", R"y(apiVersion: node.k8s.io/v1
kind: RuntimeClass
metadata:
  name: myclass
handler: myconfiguration)y"},
    {K8sResource::leases, "Lease", R"y(apiVersion: coordination.k8s.io/v1
kind: Lease
metadata:
  name: example-lease
  namespace: default
spec:
  holderIdentity: holder-1
  leaseDurationSeconds: 40)y"},
    {K8sResource::mutatingWebhooks, "MutatingWebhookConfiguration", R"y(apiVersion: admissionregistration.k8s.io/v1
kind: MutatingWebhookConfiguration
metadata:
  name: example-mutating-webhook
webhooks:
  - name: mutate.example.com
    clientConfig:
      service:
        name: example-svc
        namespace: default
        path: /mutate
    rules:
      - operations: ["CREATE"]
        apiGroups: [""]
        apiVersions: ["v1"]
        resources: ["pods"]
    admissionReviewVersions: ["v1"]
    sideEffects: None)y"},
    {K8sResource::validatingWebhooks, "ValidatingWebhookConfiguration", R"y(apiVersion: admissionregistration.k8s.io/v1
kind: ValidatingWebhookConfiguration
metadata:
  name: example-validating-webhook
webhooks:
  - name: validate.example.com
    clientConfig:
      service:
        name: example-svc
        namespace: default
        path: /validate
    rules:
      - operations: ["CREATE"]
        apiGroups: [""]
        apiVersions: ["v1"]
        resources: ["pods"]
    admissionReviewVersions: ["v1"]
    sideEffects: None)y"},
    {K8sResource::services, "Service", R"y(apiVersion: v1
kind: Service
metadata:
  name: my-service
spec:
  selector:
    app: MyApp
  ports:
    - protocol: TCP
      port: 80
      targetPort: 9376)y"},
    {K8sResource::endpointSlices, "EndpointSlice", R"y(apiVersion: discovery.k8s.io/v1
kind: EndpointSlice
metadata:
  name: example-endpointslice
  namespace: default
  labels:
    kubernetes.io/service-name: example-service
addressType: IPv4
ports:
  - name: http
    port: 80
    protocol: TCP
endpoints:
  - addresses:
      - "10.0.0.1")y"},
    {K8sResource::endpoints, "Endpoints", R"y(apiVersion: v1
kind: Endpoints
metadata:
  name: node-exporter-2
  namespace: monitoring
subsets:
  - addresses:
      - ip: 10.244.0.243
    ports:
      - name: metrics
        port: 9100
        protocol: TCP)y"},
    {K8sResource::ingresses, "Ingress", R"y(apiVersion: networking.k8s.io/v1
kind: Ingress
metadata:
  name: minimal-ingress
  annotations:
    nginx.ingress.kubernetes.io/rewrite-target: /
spec:
  rules:
    - http:
        paths:
          - path: /testpath
            pathType: Prefix
            backend:
              service:
                name: test
                port:
                  number: 80)y"},
    {K8sResource::ingressClasses, "IngressClass", R"y(apiVersion: networking.k8s.io/v1
kind: IngressClass
metadata:
  name: external-lb
spec:
  controller: example.com/ingress-controller)y"},
    {K8sResource::networkPolicies, "NetworkPolicy", R"y(apiVersion: networking.k8s.io/v1
kind: NetworkPolicy
metadata:
  name: test-network-policy
  namespace: default
spec:
  podSelector: {}
  policyTypes:
    - Ingress
    - Egress)y"},
    {K8sResource::pvcs, "PersistentVolumeClaim", R"y(apiVersion: v1
kind: PersistentVolumeClaim
metadata:
  name: myclaim
spec:
  accessModes:
    - ReadWriteOnce
  resources:
    requests:
      storage: 8Gi)y"},
    {K8sResource::pvs, "PersistentVolume", R"y(apiVersion: v1
kind: PersistentVolume
metadata:
  name: pv0003
spec:
  capacity:
    storage: 5Gi
  accessModes:
    - ReadWriteOnce
  hostPath:
    path: /tmp/data)y"},
    {K8sResource::storageClasses, "StorageClass", R"y(apiVersion: storage.k8s.io/v1
kind: StorageClass
metadata:
  name: standard
provisioner: kubernetes.io/aws-ebs
reclaimPolicy: Retain
volumeBindingMode: Immediate)y"},
    {K8sResource::namespaces, "Namespace", R"y(apiVersion: v1
kind: Namespace
metadata:
  name: my-namespace)y"},
    {K8sResource::serviceAccounts, "ServiceAccount", R"y(apiVersion: v1
kind: ServiceAccount
metadata:
  name: build-robot
  namespace: default)y"},
    {K8sResource::clusterRoles, "ClusterRole", R"y(apiVersion: rbac.authorization.k8s.io/v1
kind: ClusterRole
metadata:
  name: secret-reader
rules:
  - apiGroups: [""]
    resources: ["secrets"]
    verbs: ["get", "watch", "list"])y"},
    {K8sResource::roles, "Role", R"y(apiVersion: rbac.authorization.k8s.io/v1
kind: Role
metadata:
  namespace: default
  name: pod-reader
rules:
  - apiGroups: [""]
    resources: ["pods"]
    verbs: ["get", "watch", "list"])y"},
    {K8sResource::clusterRoleBindings, "ClusterRoleBinding", R"y(apiVersion: rbac.authorization.k8s.io/v1
kind: ClusterRoleBinding
metadata:
  name: read-secrets-global
subjects:
  - kind: Group
    name: manager
    apiGroup: rbac.authorization.k8s.io
roleRef:
  kind: ClusterRole
  name: secret-reader
  apiGroup: rbac.authorization.k8s.io)y"},
    {K8sResource::roleBindings, "RoleBinding", R"y(apiVersion: rbac.authorization.k8s.io/v1
kind: RoleBinding
metadata:
  name: read-pods
  namespace: default
subjects:
  - kind: User
    name: jane
    apiGroup: rbac.authorization.k8s.io
roleRef:
  kind: Role
  name: pod-reader
  apiGroup: rbac.authorization.k8s.io)y"},
    {K8sResource::crdDefinitions, "CustomResourceDefinition", R"y(apiVersion: apiextensions.k8s.io/v1
kind: CustomResourceDefinition
metadata:
  name: crontabs.stable.example.com
spec:
  group: stable.example.com
  versions:
    - name: v1
      served: true
      storage: true
      schema:
        openAPIV3Schema:
          type: object
          properties:
            spec:
              type: object
              properties:
                cronSpec:
                  type: string
                image:
                  type: string
                replicas:
                  type: integer
  scope: Namespaced
  names:
    plural: crontabs
    singular: crontab
    kind: CronTab
    shortNames:
      - ct)y"},
};

const Sample *find(K8sResource resource)
{
    for (const Sample &sample : samples)
        if (sample.resource == resource)
            return &sample;
    return nullptr;
}

// Letters and digits only, so it stays one plain YAML scalar.
QString randomPassword()
{
    static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 20; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return password;
}

} // namespace

QString kindName(K8sResource resource)
{
    if (resource == K8sResource::helmCharts)
        return QStringLiteral("Helm Values");
    const Sample *sample = find(resource);
    return sample ? QString::fromLatin1(sample->kindName) : QStringLiteral("Resource");
}

std::optional<QString> yaml(K8sResource resource)
{
    const Sample *sample = find(resource);
    if (!sample)
        return std::nullopt;
    QString text = QString::fromUtf8(sample->yaml);
    if (resource == K8sResource::secrets)
        text.replace(QLatin1StringView(passwordSlot), randomPassword());
    return text;
}

} // namespace obre::kube::K8sSampleManifests
