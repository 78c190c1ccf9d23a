if (window.__NORVANTA__ && !window.__NORVANTA__.notification) {
  const api = window.__NORVANTA__;
  const invoke = api.core.invoke;
  let nextId = 1;
  const notification = {
    isPermissionGranted: () => invoke('plugin:notification|is_permission_granted'),
    requestPermission: () => invoke('plugin:notification|request_permission'),
    sendNotification: (options) => {
      const o = typeof options === 'string' ? { title: options } : { ...(options || {}) };
      if (o.id === undefined) o.id = nextId++;
      return invoke('plugin:notification|notify', { options: o });
    },
    createChannel: (channel) => invoke('plugin:notification|create_channel', { ...(channel || {}) }),
    listChannels: () => invoke('plugin:notification|listChannels'),
    cancel: (ids) => invoke('plugin:notification|cancel', { notifications: ids || [] }),
  };
  api.notification = notification;

  // The page's Notification object sends system notifications through the module.
  let permission = 'default';
  notification.isPermissionGranted().then((granted) => { if (granted) permission = 'granted'; }).catch(() => {});
  class NativeNotification {
    constructor(title, options) {
      const o = options || {};
      this.title = String(title);
      this.body = o.body;
      this.icon = o.icon;
      this.tag = o.tag;
      notification.sendNotification({ title: this.title, body: o.body, icon: o.icon }).catch(() => {});
    }
    close() {}
    static get permission() { return permission; }
    static async requestPermission(callback) {
      const result = await notification.requestPermission().catch(() => 'denied');
      permission = result;
      if (typeof callback === 'function') callback(result);
      return result;
    }
  }
  Object.defineProperty(window, 'Notification', { value: NativeNotification, configurable: true, writable: true });
}
