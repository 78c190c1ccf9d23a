// Every method group of the service, registered in this order.
export const allMethodModules = [];
